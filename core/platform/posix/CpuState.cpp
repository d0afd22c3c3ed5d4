// The register states a POSIX system keeps with each thread: its kernel
// enables in XCR0 only the states it saves on a switch and restores after a
// signal, so XCR0 alone answers (platform/CpuFeatures.h).

#include "platform/CpuFeatures.h"

namespace tavrin::os {

std::uint64_t SystemThreadState() { return ~std::uint64_t{0}; }

}  // namespace tavrin::os
