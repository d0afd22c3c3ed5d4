#pragma once
// The set command across a gap that the set's recovery files can fill: the
// pieces missing on disk go into the list too, as rows the join rebuilds.
// Decided by counting (ParCount.h), never by reading the pieces: the lost
// pieces' slices must not outnumber the recovery slices.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/System.h"

namespace tavrin {

struct TSetAcrossGap {
  // The set's pieces not yet in the list, in number order, the missing
  // ones included.
  std::vector<std::string> Add;
  // The set's pieces not on disk, in number order, and the length each
  // will have (from its description).
  std::vector<std::string> Missing;
  std::map<std::string, std::int64_t> MissingLength;
  // Every piece of the set, in number order.
  std::vector<std::string> Set;
};

// The set of `piece` as its recovery files (ParFilesOfSet) describe it, when some of its pieces are missing and the recovery slices
// are enough by count to rebuild them. With the set's .sha256 names
// (`checksumNames`), every missing name there must be described too.
// Nothing otherwise: the gap rule of NumberedSetAddition stands.
std::optional<TSetAcrossGap> SetAcrossGap(const std::string& piece, const std::vector<std::string>& list,
                                          const std::vector<std::string>& checksumNames,
                                          const std::function<bool(const std::string& path)>& exists);

// The rows of a join list that are missing on disk and that their set's
// recovery files can rebuild by count (SetAcrossGap): the join rebuilds
// them at their places, so the list may hold them.
std::vector<std::string> RebuildableRows(const std::vector<std::string>& rows, const os::TSystem& system);

// The note after such a set:
//   連番ファイルのうち、次の分割したファイルが見つかりません。
//   「data.003」
//   「data.000」～「data.007」の 8 個を一覧に追加しました（見つからない 1 個を含みます）。
//   見つからない分割したファイルは、結合するときに修復用ファイルで復元します。
std::string SetAcrossGapNote(const TSetAcrossGap& set);

}  // namespace tavrin
