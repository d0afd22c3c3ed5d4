#include "split/LeftoverPieces.h"

#include "sets/MyData.h"
#include "split/PiecePlan.h"

namespace tavrin {

std::vector<std::string> LeftoverPieces(const os::TSystem& system, const std::string& folder,
                                        const std::string& source, std::int64_t count, const os::TFileId& sourceId) {
  std::vector<std::string> names;
  for (std::int64_t index = count;; ++index) {
    const std::string name = PieceName(source, index);
    const std::string path = folder + name;
    if (system.KindOf(path) != os::TKind::File || os::IdOf(path) == sourceId) break;
    names.push_back(name);
  }
  return names;
}

std::string LeftoverPiecesQuestion(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  const std::string which = names.size() == 1 ? names.front() : names.front() + " ～ " + names.back();
  return "分割先のフォルダに、以前の分割で作られた " + which + " の古い分割ファイルが " +
         CommaStr(static_cast<std::int64_t>(names.size())) + " 個残っています。削除しますか。";
}

}  // namespace tavrin
