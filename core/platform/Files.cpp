// What the file layer does alike on every platform.

#include "platform/Files.h"

#include "platform/FileIo.h"

namespace tavrin::os {

void TNewFile::Publish(const std::string& path, TPublish how, bool durable) {
  // The file is let go of by an empty one taking its place: only the
  // platform's sources know what closing it takes.
  try {
    io::Name(*this, path, how, durable);
  } catch (...) {
    *this = TNewFile();  // the data is gone, the name unchanged
    throw;
  }
  *this = TNewFile();
}

}  // namespace tavrin::os
