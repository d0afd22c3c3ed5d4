#pragma once
// The recovery files of a set and the names read from them.
//
// A set STEM.000, STEM.001, ... may have PAR2 files beside it: the index
// STEM.par2 and the recovery files STEM.vol0+1.par2, STEM.vol01+10.par2, ...
// (par2cmdline's names; any STEM.vol*.par2 is taken). A file name read from
// a packet is outside input: only a plain name in the set's own folder is
// ever probed, read or written.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::recovery {

// The PAR2 files of the set whose pieces are `stem`.NNN (a path: "/d/movie"):
// STEM.par2 first when it exists, then every STEM.vol*.par2 in the folder in
// the order of their names. Empty when there is none or the folder can't be
// read.
std::vector<std::string> ParFilesOfSet(const std::string& stem);

}  // namespace tavrin::recovery
