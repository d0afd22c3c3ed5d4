#pragma once
// What a set's PAR2 files say by count, read without hashing a piece or a
// recovery slice: the pieces the recovery set describes (name and length)
// and how many recovery slices its files hold. Cheap enough for the window
// thread; the join checks every slice before it rebuilds, so a count here
// only decides what to offer.
//
// Only the small packets (main, file descriptions, slice checksums) are
// read whole and checked by their MD5; a recovery slice counts by its
// header and exponent. A file is read up to its first byte that is no
// packet: damage makes the count smaller, never larger than the whole
// packets' headers claim.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::recovery {

struct TCountedPiece {
  std::string Name;  // a piece of the set (SetChoice.h: IsPieceNameOf)
  std::int64_t Length = 0;
};

struct TParCount {
  std::int64_t SliceSize = 0;
  std::vector<TCountedPiece> Pieces;  // in number order
  std::uint32_t RecoverySlices = 0;   // distinct exponents found
};

// The recovery set of the pieces `stem`.NNN among `paths` (ParFilesOfSet):
// a set whose main packet, descriptions and slice checksums are all there,
// naming only pieces of the stem, each once. Of several, the one that names
// the most pieces that are on disk (`onDisk`, asked with a piece's bare
// name); a tie goes to the set in STEM.par2, any other tie gives nothing.
// Nothing when no set qualifies.
std::optional<TParCount> CountParSet(const std::vector<std::string>& paths, const std::string& stem,
                                     const std::function<bool(const std::string& name)>& onDisk);

}  // namespace tavrin::recovery
