/*
 * Weighs the PAR2 recovery files of a set and turns the result into a repair verdict and its
 * texts. AssessRecovery finds the stem's recovery files and reads them as one set. Only a set that
 * is neither tied nor unusable is checked against the pieces in its folder, and when damage exists
 * with no shortfall it also tries a solve. JudgeRepair takes the resulting TRecoveryAssessment
 * through a fixed order of tests: the assessment's kind, then no damage, then a disagreement with
 * STEM.sha256, then damaged pieces that are links, and finally whether the data rebuilds. The text
 * functions word each outcome, naming at most ten files and counting the rest.
 */
#include "checks/RecoveryAssess.h"

#include <algorithm>
#include <map>

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/Hashes.h"
#include "sets/MyData.h"
#include "platform/Files.h"
#include "platform/Os.h"
#include "platform/ReadAt.h"
#include "platform/SmallFiles.h"
#include "text/Language.h"
#include "text/PathScan.h"
#include "recovery/ParNames.h"
#include "recovery/SetChoice.h"

namespace tavrin {

namespace {

// Lists name at most this many files; the rest are given as a count.
constexpr std::size_t MaxNamed = 10;
const char* const CrLf = "\r\n";

// Only the file-name part is quoted, so full paths never appear in a message.
std::string Quoted(const std::string& name) { return Say({"「{1}」", "\"{1}\""}, {FileNamePart(name)}); }

// Why the set taken can't be used, for "…を使えません（理由）。".
std::string UnusableReason(const TRecoveryAssessment& assessment) {
  using K = recovery::TSetFlaw::TKind;
  // A tie is tested before the set's flaw, because the tie itself is the reason for a tied
  // assessment.
  if (assessment.Kind == TRecoveryAssessment::TKind::Tied)
    return Say({"同じ分割したファイルに合う別の組の修復用ファイルと区別できません",
                "another set of recovery files fits the same pieces equally well"});
  const recovery::TSetFlaw& flaw = assessment.Set.Flaw;
  switch (flaw.Kind) {
    // None breaks out to the generic reason below, which covers an unusable set with no named
    // flaw.
    case K::None: break;
    case K::TooManyFiles:
      return Say({"記載されたファイルが PAR2 で扱える数を超えています", "it names more files than PAR2 takes"});
    case K::FileTwice: return Say({"同じファイルが二重に記載されています", "it describes one file twice"});
    case K::DescriptionsDiffer:
      return Say({"{1}の記載が食い違っています", "its descriptions of {1} differ"}, {Quoted(flaw.Name)});
    case K::SliceSumsDiffer:
      return Say({"{1}のチェックサムの記載が食い違っています", "its checksums of {1} differ"}, {Quoted(flaw.Name)});
    case K::RecoveryDiffers:
      return Say({"番号 {1} の修復用データが 2 つあり、食い違っています", "it holds two different recovery slices {1}"},
                 {std::to_string(flaw.Exponent)});
    case K::NameTwice:
      return Say({"{1}という名前のファイルが 2 つ記載されています", "it describes two files named {1}"}, {Quoted(flaw.Name)});
    case K::NotAPiece:
      return Say({"分割したファイルではない{1}が記載されています", "it names {1}, which is no piece of the set"},
                 {Quoted(flaw.Name)});
  }
  return Say({"PAR2 の組の情報がそろっていません", "the PAR2 set's description is incomplete"});
}

// Every piece has k slices but at most one, which has fewer: k. Else 0.
std::size_t SlicesPerPieceOf(const recovery::TParSet& set) {
  std::size_t most = 0;
  for (const recovery::TSourceFile& file : set.Files) most = std::max(most, file.Slices.size());
  const auto shorter = std::count_if(set.Files.begin(), set.Files.end(),
                                     [most](const recovery::TSourceFile& file) { return file.Slices.size() < most; });
  // For example, pieces of 4, 4 and 3 slices give 4, while 4, 3 and 3 give 0, since two pieces are
  // shorter.
  return shorter <= 1 ? most : 0;
}

// Recovery slices in pieces' worth (rounded `up` or down), with the slices
// in parentheses where a piece is more than one; in slices for a set of
// uneven pieces. `piecesText` and `slicesText` take the count as {1}, and
// `slicesText` the slices as {2} after the pieces' worth.
std::string RecoveryAmountText(std::size_t slices, std::size_t perPiece, bool up, const TText& piecesText,
                               const TText& piecesAndSlicesText, const TText& slicesText) {
  const std::string sliceCount = CommaStr(static_cast<std::int64_t>(slices));
  if (perPiece == 0) return Say(slicesText, {sliceCount});
  // At 3 slices a piece, 7 slices are 3 pieces' worth rounded up or 2 rounded down. One slice a
  // piece omits the slice count, and a perPiece of 0 counts slices alone.
  const std::size_t pieces = up ? (slices + perPiece - 1) / perPiece : slices / perPiece;
  const std::string pieceCount = CommaStr(static_cast<std::int64_t>(pieces));
  if (perPiece == 1) return Say(piecesText, {pieceCount});
  return Say(piecesAndSlicesText, {pieceCount, sliceCount});
}

}  // namespace

bool TRecoveryAssessment::AnyDamage() const {
  // Damage counts only after a check, and any state other than Intact counts as damage.
  return Kind == TKind::Checked && std::any_of(Check.Files.begin(), Check.Files.end(), [](const recovery::TFileCheck& f) {
           return f.State != recovery::TFileState::Intact;
         });
}

std::vector<TUnusableFile> UnusableRecoveryFiles(const TRecoveryAssessment& assessment) {
  std::vector<TUnusableFile> files;
  // Only Unusable and Tied name files. A tie names the files in Set.Tied, an unusable set every
  // file found for the stem, and all of them share one reason.
  if (assessment.Kind != TRecoveryAssessment::TKind::Unusable && assessment.Kind != TRecoveryAssessment::TKind::Tied)
    return files;
  const std::string why = UnusableReason(assessment);
  const std::vector<std::string>& named =
      assessment.Kind == TRecoveryAssessment::TKind::Tied ? assessment.Set.Tied : assessment.Files;
  for (const std::string& path : named) files.push_back({path, why});
  return files;
}

std::optional<TRecoveryAssessment> AssessRecovery(const std::string& stem, const recovery::TCheckPorts& ports,
                                                  std::size_t solveAtMost) {
  TRecoveryAssessment assessment;
  assessment.Files = recovery::ParFilesOfSet(stem);
  // With no recovery files the assessment is returned with Kind left as it was; nullopt is used
  // only for a check or solve that yields nothing.
  if (assessment.Files.empty()) return assessment;
  assessment.Set = recovery::ReadParSet(assessment.Files, stem);
  if (!assessment.Set.Tied.empty()) {
    assessment.Kind = TRecoveryAssessment::TKind::Tied;
    return assessment;
  }
  if (!assessment.Set.Usable()) {
    assessment.Kind = TRecoveryAssessment::TKind::Unusable;
    return assessment;
  }
  assessment.Kind = TRecoveryAssessment::TKind::Checked;
  // The pieces are checked in the stem's folder.
  assessment.Folder = FolderPart(stem);
  std::optional<recovery::TSetCheck> check = recovery::CheckSet(assessment.Set, assessment.Folder, ports);
  if (!check) return std::nullopt;
  assessment.Check = std::move(*check);
  assessment.SlicesPerPiece = SlicesPerPieceOf(assessment.Set);
  assessment.MoreNeeded = assessment.Check.MoreNeeded();
  // A solve is attempted only when there is damage and nothing more is needed; otherwise
  // Rebuildable is left untouched.
  if (assessment.AnyDamage() && assessment.MoreNeeded == 0) {
    // solveAtMost bounds the work done here: with a bound of 100, 150 lost slices are not solved
    // now.
    if (assessment.Check.Lost.size() > solveAtMost) {
      // Enough by count; whether they solve is known only by solving.
      assessment.Rebuildable = true;
      assessment.ByCount = true;
      return assessment;
    }
    std::vector<std::uint16_t> exponents;
    // The exponents of every recovery slice the set holds go to Solve together with the lost
    // slices.
    for (const recovery::TRecoveryData& data : assessment.Set.Recovery) exponents.push_back(data.Exponent);
    recovery::TSolveResult solved = recovery::Solve(assessment.Check.Lost, exponents, ports.Stopped);
    // A stop during the solve returns nullopt, as a failed check does, so no half-made assessment
    // is returned.
    if (solved.Kind == recovery::TSolveResult::TKind::Stopped) return std::nullopt;
    assessment.Rebuildable = solved.Kind == recovery::TSolveResult::TKind::Solved;
    // A singular choice with no spare: one more slice would give another.
    if (!assessment.Rebuildable) assessment.MoreNeeded = 1;
    else assessment.Solution = std::move(solved.Solution);
  }
  return assessment;
}

std::vector<std::string> ConflictsWithSha256(const TRecoveryAssessment& assessment, const std::string& stem) {
  std::vector<std::string> conflicts;
  if (assessment.Kind != TRecoveryAssessment::TKind::Checked) return conflicts;
  // Bounded as the join reads it: the set's pieces' worth of lines.
  const os::TSmallFile sums = os::ReadSmallFile(stem + ".sha256", ChecksumReadLimit(static_cast<std::int64_t>(assessment.Set.Files.size())));
  const auto& text = sums.Text;
  if (!text) return conflicts;
  // emplace keeps the first line when a name appears twice.
  std::map<std::string, std::string> lines;
  for (const TSha256Entry& entry : ParseSha256File(*text).Entries) lines.emplace(entry.Name, entry.Hex);
  // One 1 MiB buffer is reused to hash every damaged piece.
  std::string buffer(std::size_t{1} << 20, '\0');
  for (const recovery::TFileCheck& file : assessment.Check.Files) {
    const auto line = lines.find(file.Name);
    // Only pieces that the recovery check calls Damaged and that the .sha256 names are hashed.
    if (file.State != recovery::TFileState::Damaged || line == lines.end()) continue;
    os::TReadFile piece = os::TReadFile::Open(file.Path);
    TSha256 sha;
    // The piece is read from offset `at` until FillAt returns 0.
    for (std::int64_t at = 0;;) {
      const std::size_t got = os::FillAt(piece, at, buffer.data(), buffer.size());
      if (got == 0) break;
      sha.Update(buffer.data(), got);
      at += static_cast<std::int64_t>(got);
    }
    // A match means the .sha256 calls the piece intact while the recovery files call it damaged,
    // so the piece is kept as a conflict.
    if (Sha256Hex(sha.Final()) == line->second) conflicts.push_back(file.Name);
  }
  return conflicts;
}

std::string ConflictText(const std::vector<std::string>& names, const std::string& stem) {
  std::string text;
  // Each named line ends in CR LF, so the closing sentence always starts a line of its own.
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i)
    text += Say({"{1}は、チェックサムファイル{2}では正常ですが、修復用ファイルでは壊れています。\r\n",
                 "{1} is intact by the checksum file {2} but damaged by the recovery files.\r\n"},
                {Quoted(FileNamePart(names[i])), Quoted(FileNamePart(stem) + ".sha256")});
  // For example, 13 names list ten and then "So are 3 more".
  if (names.size() > MaxNamed)
    text += Say({"ほか {1} 個の分割したファイルも同様です。\r\n", "So are {1} more piece(s).\r\n"},
                {CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed))});
  return text + Say({"どちらかのファイルが古い可能性があるため、修復しませんでした。",
                     "One of them may be out of date: nothing was rebuilt."});
}

TRepairVerdict JudgeRepair(const TRecoveryAssessment& assessment, const std::string& stem) {
  using K = TRepairVerdict::TKind;
  TRepairVerdict verdict;
  switch (assessment.Kind) {
    case TRecoveryAssessment::TKind::None: verdict.Kind = K::NoRecovery; return verdict;
    case TRecoveryAssessment::TKind::Unusable: verdict.Kind = K::Unusable; return verdict;
    case TRecoveryAssessment::TKind::Tied: verdict.Kind = K::Tied; return verdict;
    case TRecoveryAssessment::TKind::Checked: break;
  }
  // With nothing damaged, there is nothing to repair.
  if (!assessment.AnyDamage()) {
    verdict.Kind = K::Whole;
    return verdict;
  }
  // The .sha256 test comes before the link test, so a conflict is reported even when the piece is
  // a link.
  verdict.Names = ConflictsWithSha256(assessment, stem);
  if (!verdict.Names.empty()) {
    verdict.Kind = K::Conflict;
    return verdict;
  }
  // A piece is rewritten only as a file of the set's folder, never through
  // a link to somewhere else.
  for (const recovery::TFileCheck& file : assessment.Check.Files)
    if (file.State != recovery::TFileState::Intact && os::IsLink(file.Path)) verdict.Names.push_back(file.Name);
  if (!verdict.Names.empty()) {
    verdict.Kind = K::Link;
    return verdict;
  }
  // Rebuildable was set by AssessRecovery, either by a solve or by count.
  verdict.Kind = assessment.Rebuildable ? K::Repairable : K::NotEnough;
  return verdict;
}

std::string MoreRecoveryNeededText(const TRecoveryAssessment& assessment) {
  // Rounded up, because part of a piece's worth still has to come: 5 slices at 2 a piece ask for 3
  // pieces' worth (5 slices).
  return RecoveryAmountText(
      assessment.MoreNeeded, assessment.SlicesPerPiece, true,
      {"あと {1} 個分の修復用データが必要です。", "Recovery data for {1} more piece(s) is needed."},
      {"あと {1} 個分の修復用データが必要です（スライス {2} 個）。",
       "Recovery data for {1} more piece(s) is needed ({2} slice(s))."},
      {"あと {1} 個の修復用スライスが必要です。", "{1} more recovery slice(s) are needed."});
}

std::string RebuiltText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i) {
    // Lines are joined by CR LF, with none after the last.
    if (!text.empty()) text += "\r\n";
    text += Say({"修復用ファイルで{1}を復元しました。", "Rebuilt {1} from the recovery files."},
                {Quoted(FileNamePart(names[i]))});
  }
  if (names.size() > MaxNamed)
    text += "\r\n" + Say({"ほか {1} 個の分割したファイルを復元しました。", "Rebuilt {1} more piece(s)."},
                          {CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed))});
  return text;
}

std::string RebuildingText() {
  return Say({"修復用ファイルで失われたデータを復元しています。", "Rebuilding lost data from the recovery files"});
}

std::string RebuildMismatchText(const std::string& name) {
  return Say({"{1}を復元したデータがチェックサムと一致しません。\r\n"
              "修復中に受け取ったファイルか修復用ファイルが変わった可能性があります。",
              "The data rebuilt for {1} does not match its checksums.\r\n"
              "A piece or a recovery file may have changed meanwhile."},
             {Quoted(FileNamePart(name))});
}

std::string OtherSetsText(const TRecoveryAssessment& assessment) {
  std::string text;
  // Other sets' recovery files are reported only for a checked assessment.
  if (assessment.Kind != TRecoveryAssessment::TKind::Checked) return text;
  const std::vector<std::string>& others = assessment.Set.OtherSets;
  for (std::size_t i = 0; i < others.size() && i < MaxNamed; ++i) {
    if (!text.empty()) text += CrLf;
    text += Say({"修復用ファイル{1}は別の組の分割したファイルのものなので、使いませんでした。",
                 "The recovery file {1} belongs to another set of pieces and was not used."},
                {Quoted(others[i])});
  }
  if (others.size() > MaxNamed)
    text += CrLf + Say({"ほか {1} 個の修復用ファイルも同様です。", "So do {1} more recovery file(s)."},
                       {CommaStr(static_cast<std::int64_t>(others.size() - MaxNamed))});
  return text;
}

std::string RepairVerdictText(const TRepairVerdict& verdict, const TRecoveryAssessment& assessment,
                              const std::string& stem) {
  using K = TRepairVerdict::TKind;
  // This ending is shared by every case in which the recovery files can't repair the pieces.
  const TText cantRepair{"修復用ファイルでは修復できません。", "The recovery files can't repair them."};
  switch (verdict.Kind) {
    // No recovery files and no damage produce no text.
    case K::NoRecovery:
    case K::Whole:
      return {};
    case K::Unusable:
    case K::Tied:
      return UnusableLines(UnusableRecoveryFiles(assessment)) + CrLf + Say(cantRepair);
    case K::Conflict:
      return ConflictText(verdict.Names, stem);
    case K::Link: {
      std::string text;
      for (std::size_t i = 0; i < verdict.Names.size() && i < MaxNamed; ++i)
        text += Say({"{1}はシンボリックリンクのため、修復できません（リンク先には書き込みません）。",
                     "{1} is a symbolic link and can't be repaired (nothing is written through a link)."},
                    {Quoted(verdict.Names[i])}) +
                CrLf;
      return text + Say(cantRepair);
    }
    case K::NotEnough:
      // The separator between the two sentences is empty in Japanese and a space in English.
      return Say(cantRepair) + Say({"", " "}) + MoreRecoveryNeededText(assessment);
    case K::Repairable: {
      const std::size_t lost = assessment.Check.Lost.size();
      // spare is the count of recovery slices held beyond the lost ones; it is shown rounded down
      // to whole pieces' worth.
      const std::size_t spare = assessment.Set.Recovery.size() - lost;
      // With ByCount the lost count is shown instead of the spare, since no solve was made.
      if (assessment.ByCount)
        return Say({"修復用データの数は足りています（失われたスライス {1} 個は多いため、修復できるかどうかは修復するときに計算します）。",
                    "There is enough recovery data by count ({1} lost slices are too many to solve now: the repair works "
                    "out whether they can be rebuilt)."},
                   {CommaStr(static_cast<std::int64_t>(lost))});
      return Say({"修復用ファイルで修復できます（{1}）。", "The recovery files can repair them ({1})."},
                 {RecoveryAmountText(spare, assessment.SlicesPerPiece, false, {"予備 {1} 個分", "spare: {1} piece(s)' worth"},
                                     {"予備 {1} 個分、スライス {2} 個", "spare: {1} piece(s)' worth, {2} slice(s)"},
                                     {"予備のスライス {1} 個", "spare: {1} slice(s)"})});
    }
  }
  return {};
}

}  // namespace tavrin
