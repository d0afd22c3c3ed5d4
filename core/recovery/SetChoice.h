#pragma once
// Which recovery set of a folder's PAR2 files belongs to the pieces in hand.
//
// A folder may hold recovery files of more than one split under one stem:
// an old STEM.par2 beside new volumes, a volume of another split of the
// same name. The set taken is the complete one whose file descriptions
// match the most pieces on disk by name and by the MD5 of their first
// 16 KiB; of two that match equally, the one in STEM.par2 wins over one
// only in volumes. Any other tie is a conflict: no set is taken, and the
// files of the tied sets are named. Packets of the sets passed over are
// never used; their files are named (OtherSets).
//
// Only names of the set's own pieces are used: STEM.NNN of the pieces'
// stem. A set that names any other file (a checksum, recovery or script
// file of the set, another set's piece, a path) or names one file twice
// can't be used, and says which name.

#include <string>
#include <string_view>
#include <vector>

#include "recovery/ParRead.h"

namespace tavrin::recovery {

// Whether `name` is a piece of the set whose pieces are `stemName`.NNN:
// the stem, a dot and three to eighteen digits ("movie" and "movie.007").
bool IsPieceNameOf(std::string_view name, std::string_view stemName);

// Reads `paths` (ParFilesOfSet(stem)) and takes the set of the pieces
// `stem`.NNN ("/d/movie"). Without a usable set, the best of the others is
// given, so that what is wrong with it can be said (Usable() false).
TParSet ReadParSet(const std::vector<std::string>& paths, const std::string& stem);

}  // namespace tavrin::recovery
