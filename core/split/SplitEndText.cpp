#include "split/SplitEndText.h"

#include "sets/MyData.h"
#include "text/PathScan.h"

namespace tavrin {

std::string PiecesWrittenLine(std::int64_t count, const std::string& folder) {
  return CommaStr(count) + " 個のファイルを「" + folder + "」に作成しました。";
}

std::string ChecksumFilesLine(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string names;
  for (const std::string& path : paths) names += "「" + FileNamePart(path) + "」";
  return "チェックサムファイル" + names + "も作成しました。";
}

std::string OldPiecesRemovedLine(std::int64_t count) {
  if (count <= 0) return {};
  return "古い分割ファイルを " + CommaStr(count) + " 個削除しました。";
}

std::string StoppedSplitQuestion(std::int64_t count, const std::string& folder, std::int64_t onThisDisk) {
  std::string text = "分割先のフォルダ「" + folder + "」に、分割を終えたファイルが " + CommaStr(count) +
                     " 個残っています。そろっていないため、これだけでは元のファイルに結合できません。\r\n";
  if (onThisDisk >= 0) {
    text += "ディスクを入れ替えながら分割したため、削除できるのは今のディスクにある " + CommaStr(onThisDisk) +
            " 個だけです。\r\n";
  }
  return text + "削除しますか。";
}

std::string StaleChecksumFilesText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    if (!text.empty()) text += "\r\n";
    // The set's files of every kind an older split left.
    const char* old = "古いチェックサムファイル「";
    if (path.ends_with(".par2")) old = "古い修復用ファイル「";
    else if (path.ends_with(".sh")) old = "古いシェルスクリプト「";
    else if (path.ends_with(".bat")) old = "古いバッチファイル「";
    text += old + FileNamePart(path) + "」は新しい分割ファイルと一致しません。";
  }
  return text;
}

}  // namespace tavrin
