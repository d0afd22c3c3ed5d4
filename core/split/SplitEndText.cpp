/*
 * Builds the texts shown at the end of a split, each put into words by Say in the current
 * language. RecoveryFilesLine reads a TSplitOutcome and, when nothing was written, asks
 * WhyNoRecoveryFiles for the reason inside its parentheses. File names are cut to their name part
 * and wrapped by Quoted. The texts that run to several sentences end each sentence with CR LF.
 */
#include "split/SplitEndText.h"

#include "sets/MyData.h"
#include "text/Language.h"
#include "text/PathScan.h"

namespace tavrin {

namespace {

// Japanese wraps the name in 「」 and English in straight double quotes, so "a.par2" becomes
// 「a.par2」 or "a.par2".
std::string Quoted(const std::string& name) { return Say({"「{1}」", "\"{1}\""}, {name}); }

// Why no recovery file was written, for the parentheses of the line.
std::string WhyNoRecoveryFiles(const TSplitOutcome& outcome) {
  const TRecoveryProblem& problem = outcome.RecoveryProblem;
  // A file is named by its name (the folder is on the line before); the
  // folder whose room could not be asked, by its path.
  const std::string named = problem.Path.empty() || problem.Path.back() == '/' ? problem.Path
                                                                               : FileNamePart(problem.Path);
  // NotAsked and Written fall out of the switch with an empty reason. A value outside the enum
  // does the same.
  switch (outcome.Recovery) {
    case TRecoveryEnd::NotAsked:
    case TRecoveryEnd::Written:
      break;
    case TRecoveryEnd::Stopped:
      return Say({"中止しました", "stopped"});
    case TRecoveryEnd::NoRoom:
    case TRecoveryEnd::Failed:
      return Quoted(named) + ": " + os::ReasonInParentheses(problem.Why);
    case TRecoveryEnd::SourceChanged:
      return Say({"分割するファイルが分割の途中で変更されました", "the file being split changed during the split"});
    case TRecoveryEnd::TooManySlices:
      return Say({"PAR2 で扱えるのは 32,768 スライスまでです", "PAR2 takes at most 32,768 slices"});
    case TRecoveryEnd::OverMailLimit:
      return Say({"メールの制限に収まりません", "they would not fit the mail limit"});
    case TRecoveryEnd::Declined:
      return Say({"「{1}」を上書きしませんでした", "\"{1}\" was not overwritten"}, {named});
    case TRecoveryEnd::NamedAsSource:
      return Say({"「{1}」は分割するファイルと同じ名前です", "\"{1}\" is the name of the file being split"}, {named});
  }
  return {};
}

}  // namespace

std::string PiecesWrittenLine(std::int64_t count, const std::string& folder) {
  return Say({"{1} 個の分割したファイルを「{2}」に作成しました。", "Wrote {1} piece(s) to \"{2}\"."},
             {CommaStr(count), folder});
}

std::string ChecksumFilesLine(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : Say({"", " "})) + Quoted(FileNamePart(path));
  return Say({"チェックサムファイル{1}も作成しました。", "Also wrote the checksum files {1}."}, {names});
}

std::string RecoveryFilesLine(const TSplitOutcome& outcome) {
  if (outcome.Recovery == TRecoveryEnd::NotAsked) return {};
  // Every end but Written takes this branch. So does Written with an empty file list, and then the
  // parentheses come out empty.
  if (outcome.Recovery != TRecoveryEnd::Written || outcome.RecoveryFiles.empty())
    return Say({"修復用ファイルは作成していません（{1}）。", "No recovery files were made ({1})."},
               {WhyNoRecoveryFiles(outcome)});
  // The index first, then the volumes: all of them when there are two at
  // most, else the first and the last.
  const std::vector<std::string>& files = outcome.RecoveryFiles;
  // The index is last in RecoveryFiles but is named first. The files are not empty here, so the
  // subtraction below cannot wrap.
  std::string names = Quoted(FileNamePart(files.back()));
  const std::size_t volumes = files.size() - 1;
  const std::string space = Say({"", " "});
  // With 3 files, both volumes are listed after the index. With 5 files, the index is followed by
  // "files[0] to files[3]".
  if (volumes <= 2) {
    for (std::size_t i = 0; i < volumes; ++i) names += space + Quoted(FileNamePart(files[i]));
  } else {
    names += space + Say({"{1}～{2}", "{1} to {2}"},
                         {Quoted(FileNamePart(files.front())), Quoted(FileNamePart(files[volumes - 1]))});
  }
  // The count includes the index file, so the example above says 5 files.
  return Say({"修復用ファイル{1}（{2} 個、{3}）も作成しました。", "Also wrote the recovery files {1} ({2} files, {3} in all)."},
             {names, CommaStr(static_cast<std::int64_t>(files.size())), DataSizeText(outcome.RecoveryBytes)});
}

std::string OldPiecesRemovedLine(std::int64_t count) {
  // Zero or a negative count gives an empty line, which the end box leaves out.
  if (count <= 0) return {};
  return Say({"以前に分割したファイルを {1} 個削除しました。", "Removed {1} piece(s) of an earlier split."},
             {CommaStr(count)});
}

std::string StoppedSplitQuestion(std::int64_t count, const std::string& folder, std::int64_t onThisDisk) {
  std::string text = Say({"分割先のフォルダ「{1}」に、分割したファイルが {2} 個残っています。"
                          "そろっていないため、これだけでは元のファイルに結合できません。\r\n",
                          "{2} piece(s) are left in the destination folder \"{1}\". They are not the whole set "
                          "and can't be joined into the file on their own.\r\n"},
                         {folder, CommaStr(count)});
  // -1 means the split stayed on one disk, so the disk sentence is left out. Any count of 0 or
  // more adds it.
  if (onThisDisk >= 0) {
    text += Say({"ディスクを入れ替えながら分割したため、削除できるのは今のディスクにある {1} 個だけです。\r\n",
                 "The split changed disks: only the {1} on the disk in the drive can be removed.\r\n"},
                {CommaStr(onThisDisk)});
  }
  return text + Say({"削除しますか。", "Remove them?"});
}

// This is the same first sentence as StoppedSplitQuestion, with no question after it, because
// nothing here can be removed.
std::string StoppedSplitOnEarlierDisksText(std::int64_t count, const std::string& folder) {
  return Say({"分割先のフォルダ「{1}」に、分割したファイルが {2} 個残っています。"
              "そろっていないため、これだけでは元のファイルに結合できません。\r\n"
              "ディスクを入れ替えながら分割したため、これらはすべて前のディスクにあり、今のディスクにはありません。",
              "{2} piece(s) are left in the destination folder \"{1}\". They are not the whole set "
              "and can't be joined into the file on their own.\r\n"
              "The split changed disks: all of them are on earlier disks, none on the disk in the drive."},
             {folder, CommaStr(count)});
}

std::string RecoveryStoppedHeadline() {
  return Say({"ファイルの分割は完了しましたが、修復用ファイルの作成は中止しました。",
              "The file was split, but making its recovery files was stopped."});
}

std::string StaleChecksumFilesText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    // CR LF goes between entries only, so an empty list gives an empty text and there is no
    // trailing break.
    if (!text.empty()) text += "\r\n";
    // The set's files of every kind an older split left.
    TText kind{"チェックサムファイル", "checksum file"};
    // The suffix test is case-sensitive: "X.PAR2" is called a checksum file, and any unmatched
    // suffix is one too.
    if (path.ends_with(".par2")) kind = {"修復用ファイル", "recovery file"};
    else if (path.ends_with(".sh")) kind = {"シェルスクリプト", "shell script"};
    else if (path.ends_with(".bat")) kind = {"バッチファイル", "batch file"};
    text += Say({"古い{1}「{2}」は、新しく分割したファイルと一致しません。", "The old {1} \"{2}\" does not fit the new pieces."},
                {Say(kind), FileNamePart(path)});
  }
  return text;
}

}  // namespace tavrin
