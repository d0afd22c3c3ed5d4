#pragma once
// Whether a block device is removable, asked of a sysfs tree ("/sys"; a test
// passes a tree of its own).

#include <cstdint>
#include <string>

namespace tavrin::os::posix {

bool IsRemovableDevice(const std::string& sysRoot, std::uint64_t device);

}  // namespace tavrin::os::posix
