/*
 * Loops positioned reads, each starting where the last one stopped, until the buffer is full.
 */
#include "platform/ReadAt.h"

#include "platform/FileIo.h"

namespace tavrin::os {

std::size_t FillAt(TReadFile& file, std::int64_t offset, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t got = io::ReadAt(file, offset + static_cast<std::int64_t>(done), into + done, size - done);
    // A zero read means the file ended, so fewer bytes return.
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace tavrin::os
