#include "split/LeftoverPieces.h"

#include "sets/MyData.h"
#include "text/Language.h"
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
  const std::string which =
      names.size() == 1 ? names.front() : Say({"{1} ～ {2}", "{1} to {2}"}, {names.front(), names.back()});
  return Say({"分割先のフォルダに、以前の分割で作られた {1} の古い分割したファイルが {2} 個残っています。削除しますか。",
              "The destination folder still holds {2} piece(s) of an earlier split, {1}. Remove them?"},
             {which, CommaStr(static_cast<std::int64_t>(names.size()))});
}

}  // namespace tavrin
