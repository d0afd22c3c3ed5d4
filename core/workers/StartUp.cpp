/*
 * Program start-up is a single call into the platform's os::StartCleanup.
 */
#include "workers/StartUp.h"

#include "platform/Files.h"

namespace tavrin {

void StartProgram() { os::StartCleanup(); }

}  // namespace tavrin
