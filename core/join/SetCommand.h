#pragma once
// What the set command ("連番ファイルを追加") does with the list beyond
// finding the set (NumberedSet.h): it puts the set's rows in number order,
// and its note after a gap says exactly what it added and what it left out.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// The order of `list` (which ends with the rows just added) with every row
// of the set in number order, as one run where the first of them stood: the
// added rows and those listed before that are numbered pieces of `piece`'s
// stem. order[newRow] == oldRow; the other rows keep their order.
std::vector<std::size_t> SetInNumberOrder(const std::vector<std::string>& list, const std::string& piece,
                                          const std::vector<std::string>& added);

// The pieces of the set that exist after its first missing one (the set
// command adds none of them): with the .sha256's names (`checksumNames`,
// found in `piece`'s folder) those it names after the first missing one;
// without, the numbers after `firstMissing` up to a run of misses.
std::vector<std::string> PiecesAfterGap(const std::string& piece, const std::string& firstMissing,
                                        const std::vector<std::string>& checksumNames,
                                        const std::function<bool(const std::string& path)>& exists);

// Whether `piecePath` is a numbered piece with its set's checksum file
// (STEM.sha256, STEM.crc) or recovery file (STEM.par2) beside it: a file
// that came as one of a set, to join rather than to split.
bool HasSetFileBeside(const std::string& piecePath);

// Whether `path` came as one piece of a set, to join rather than to split:
// a set file beside it (HasSetFileBeside), or a numbered piece whose set
// starts at .000 or .001 and holds another piece (or a gap) besides it, or
// one of GNU split's default names (xaa, x00) in a run of two or more.
bool CameAsPieceOfASet(const std::string& path);

// The note after a set with missing pieces:
//   連番ファイルのうち、次のファイルが見つかりません。
//   「data.005」
//   「data.000」～「data.004」の 5 個を一覧に追加しました。
//   「data.006」～「data.009」の 4 個は、見つからないファイルより後にあるため追加していません。
// Names only, at most ten of each list.
std::string SetGapNote(const std::vector<std::string>& missing, const std::vector<std::string>& added,
                       const std::vector<std::string>& leftOut);

}  // namespace tavrin
