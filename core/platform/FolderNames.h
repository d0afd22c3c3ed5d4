#pragma once
// The names in a folder, for finding the files of a set whose names follow a
// pattern (the recovery files STEM.volA+B.par2).

#include <optional>
#include <string>
#include <vector>

namespace tavrin::os {

// The names of the entries in `folder` (no "." or ".."), in no set order;
// nullopt when the folder can't be read.
std::optional<std::vector<std::string>> NamesInFolder(const std::string& folder);

}  // namespace tavrin::os
