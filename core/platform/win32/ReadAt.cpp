/*
 * Reads up to size bytes of an open file from an offset, calling ReadFile until the range is
 * filled or the file ends, and returns how many bytes arrived.
 */
#include "platform/ReadAt.h"

#include <algorithm>

#include "Win32.h"

namespace tavrin::os {

std::size_t ReadAt(TReadFile& file, std::int64_t offset, char* into, std::size_t size) {
  constexpr std::size_t MaxCall = std::size_t{1} << 30;  // the count is a DWORD
  std::size_t done = 0;
  while (done < size) {
    const auto at = static_cast<std::uint64_t>(offset) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(file.Impl().Handle.Get(), into + done, static_cast<DWORD>(std::min(size - done, MaxCall)), &got,
                    &where)) {
      const DWORD error = ::GetLastError();
      // End of file, whether reported as ERROR_HANDLE_EOF or as zero bytes read, ends the loop
      // early with a short count.
      if (error == ERROR_HANDLE_EOF) break;
      throw TFileError(CantReadText, file.Path(), win32::FailureOf(error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace tavrin::os
