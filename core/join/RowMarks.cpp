/*
 * Turns what a verify or a refused join found into marks on join-list rows, matched by file name,
 * each mark with its tooltip text.
 */
#include "join/RowMarks.h"

#include <set>

#include "text/PathScan.h"

namespace tavrin {

std::string RowMarkText(TRowMark mark) {
  switch (mark) {
    case TRowMark::Damaged:
      return "この分割したファイルは壊れています。もう一度送ってもらうか、コピーし直してください。";
    case TRowMark::Missing:
      return "この分割したファイルが見つかりません。";
  }
  return {};
}

void MarkRowsNamed(const std::vector<std::string>& files, const std::vector<std::string>& names, TRowMark mark,
                   std::vector<TMarkedRow>& marks) {
  if (names.empty()) return;
  // A name shared by several rows marks every one of them.
  const std::set<std::string> named(names.begin(), names.end());
  for (const std::string& path : files)
    if (named.count(FileNamePart(path))) marks.push_back({path, mark});
}

}  // namespace tavrin
