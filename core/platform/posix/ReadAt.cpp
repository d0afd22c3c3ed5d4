/*
 * Reads up to `size` bytes at `offset` through pread, which leaves the descriptor's own position
 * alone, resuming after short reads and EINTR; any other error throws.
 */
#include "platform/ReadAt.h"

#include <cerrno>
#include <unistd.h>

#include "Posix.h"

namespace tavrin::os {

std::size_t ReadAt(TReadFile& file, std::int64_t offset, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(file.Impl().Fd, into + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw TFileError(CantReadText, file.Path(), posix::FailureOf(errno));
    // End of file: the count read so far, short of `size`.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace tavrin::os
