#pragma once
// Numbered sets: the pieces of one split, name.000, name.001 ... (or from
// name.001 where there is no name.000), found again from any one of them,
// and the name they were split from. Paths are native byte strings.
//
// A numbered piece is a file name whose extension is three or more digits
// ("big.000", "big.1473", "x.0012"). The digits are zero-padded to the set's
// width (three for Tavrin's own pieces); a number too large for the width
// simply has more digits (big.999, big.1000).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

struct TNumberedPiece {
  std::string Stem;         // the path before the extension's dot ("/d/big")
  std::int64_t Number = 0;  // the extension's value (12 for ".012")
  int Digits = 0;           // the extension's digit count (3 for ".012")
};

// True, with `piece` filled, when the file name of `path` ends in "." and at
// least three (at most eighteen) digits.
bool ParseNumberedPiece(const std::string& path, TNumberedPiece& piece);

// The stem of the set a split of `sourcePath` writes: the file-name part
// without its extension. The pieces, checksum files and recovery files of
// the set all start with it ("/d/movie.avi" -> "movie" for movie.000,
// movie.sha256, movie.par2; "archive.tar.gz" -> "archive.tar"; "README" ->
// "README"; "/d.x/data" -> "data"; ".profile" -> "").
std::string SetStemOf(const std::string& sourcePath);

// Stem + "." + number, zero-padded to `width` digits.
std::string NumberedPieceName(const std::string& stem, std::int64_t number, int width);

// The set that `path` belongs to, in number order: from number 0, or from 1
// where 0 does not exist, up to the last number before the first gap.
// `exists` says whether a path names a file that can be added. The width is
// that of `path`'s digits when they start with a zero; otherwise the
// narrowest width, from three up, whose number 0 or 1 exists (big.1000 belongs
// to big.000 ... ). A path that is no numbered piece, or whose set does not
// reach it (no number 0 or 1, or a gap before it), gives `path` alone.
std::vector<std::string> NumberedSet(const std::string& path,
                                     const std::function<bool(const std::string& path)>& exists);

// What the numbered-set command adds to a join list from the piece `path`.
struct TSetAddition {
  // The set's pieces up to the first missing one, in number order, without
  // those already in the list.
  std::vector<std::string> Add;
  // Without a checksum file: the first missing number when the set has a gap
  // (a piece after it exists, the chosen one or one of the next few), or
  // number 0 when the set's start is missing. With one: every piece it names
  // that does not exist. Empty when the set is whole.
  std::vector<std::string> Missing;
};

// `list` holds the list's paths; `checksumNames` the piece names of the
// set's .sha256 file in its order (empty when there is none), which then
// decides the set. GNU split's default names (xaa, x00: GnuSplitNames.h)
// are a set from their first name too.
TSetAddition NumberedSetAddition(const std::string& path, const std::vector<std::string>& list,
                                 const std::function<bool(const std::string& path)>& exists,
                                 const std::vector<std::string>& checksumNames = {});

// The common origin of a list of paths: every one a numbered piece of the
// same stem (same folder, same name before the digits, the name not empty).
// The folder is one by its identity on the system (device and inode), not by
// its spelling: "p/m.000", "p/./m.001" and "/abs/p/m.002" are one set. A
// folder the system can't tell us about is compared by its text, with "."
// steps and doubled separators taken out.
struct TSetOrigin {
  std::string Folder;  // the stem's folder as the join list shows it ("/d")
  std::string Name;    // the stem's file-name part ("big"); empty = no common origin
  std::string Stem;    // the path before the number ("/d/big"), as the paths have it
};
TSetOrigin CommonSetOrigin(const std::vector<std::string>& paths);

// The key CommonSetOrigin compares folders by ("" is the current folder).
std::string FolderIdentity(const std::string& folder);

}  // namespace tavrin
