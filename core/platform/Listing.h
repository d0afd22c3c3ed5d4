#pragma once
// The names in a folder, for removing files of an older set by their
// pattern. Sources in platform/posix/ and platform/win32/.

#include <string>
#include <vector>

namespace tavrin::os {

// The names (no folder) of the entries in `folder`, "." and ".." left out,
// in no particular order; empty when the folder can't be read.
std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace tavrin::os
