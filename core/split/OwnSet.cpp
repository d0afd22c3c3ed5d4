/*
 * Detects a split whose source is itself a numbered piece and whose destination is that source's
 * own folder, and builds the error text that refuses it.
 */
#include "split/OwnSet.h"

#include "sets/NumberedSet.h"
#include "split/PiecePlan.h"
#include "text/Language.h"
#include "text/PathScan.h"

namespace tavrin {

bool SplitsOverItsOwnSet(const std::string& source, const std::string& folder) {
  TNumberedPiece piece;
  // Folders are compared by FolderIdentity rather than by text, so two spellings of one folder
  // match; a source that does not parse as a numbered piece never matches.
  return ParseNumberedPiece(source, piece) && FolderIdentity(FolderPart(source)) == FolderIdentity(folder);
}

// The second placeholder is the first piece the split would write, numbered from firstNumber.
std::string OverItsOwnSetText(const std::string& source, int firstNumber) {
  return Say({"分割するファイル「{1}」は、分割先のフォルダにある分割したファイルの一つです。\r\n"
              "分割すると「{2}」からの分割したファイルを上書きしてしまうため、分割しませんでした。\r\n"
              "結合するときは、結合のページに追加してください。",
              "\"{1}\" is one of the pieces in the destination folder.\r\n"
              "Splitting it would write over the pieces from \"{2}\" on, so it was not split.\r\n"
              "To join them, add them to the join page."},
             {FileNamePart(source), PieceName(source, 0, firstNumber)});
}

}  // namespace tavrin
