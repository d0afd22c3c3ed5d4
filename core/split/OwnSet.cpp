#include "split/OwnSet.h"

#include "sets/NumberedSet.h"
#include "split/PiecePlan.h"
#include "text/PathScan.h"

namespace tavrin {

bool SplitsOverItsOwnSet(const std::string& source, const std::string& folder) {
  TNumberedPiece piece;
  return ParseNumberedPiece(source, piece) && FolderIdentity(FolderPart(source)) == FolderIdentity(folder);
}

std::string OverItsOwnSetText(const std::string& source, int firstNumber) {
  return "分割するファイル「" + FileNamePart(source) + "」は、分割先のフォルダにある分割ファイルの一つです。\r\n" +
         "分割すると「" + PieceName(source, 0, firstNumber) + "」からの分割ファイルを上書きしてしまうため、分割しませんでした。\r\n" +
         "結合するときは、結合のページに追加してください。";
}

}  // namespace tavrin
