// The register states Windows keeps in its thread contexts: the XState
// features it enables. Wine answers for its own contexts, which may carry
// fewer states than its host kernel enables in XCR0 (platform/CpuFeatures.h).

#include "platform/CpuFeatures.h"

#include "Win32.h"

namespace tavrin::os {

std::uint64_t SystemThreadState() { return ::GetEnabledXStateFeatures(); }

}  // namespace tavrin::os
