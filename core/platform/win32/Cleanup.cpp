// The end of the program when the console asks it to end (Ctrl+C,
// Ctrl+Break, the window closed, log-off, shut-down).
//
// Unfinished files need no list here: each is marked for deletion while it
// is written, and the system removes it when the program's handles close at
// its end. The only moment a temporary name stands unmarked is while a
// finished file is renamed into place, under TemporariesLock(), which the
// handler takes before it ends the program.

#include "platform/Files.h"

#include "Win32.h"

namespace tavrin::os {

namespace win32 {

std::mutex& TemporariesLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace win32

namespace {

BOOL WINAPI OnConsoleEnd(DWORD) {
  // Held until the end: no file is being renamed or made now.
  win32::TemporariesLock().lock();
  // The exit status of a program ended by Ctrl+C.
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

void StartCleanup() { ::SetConsoleCtrlHandler(OnConsoleEnd, TRUE); }

}  // namespace tavrin::os
