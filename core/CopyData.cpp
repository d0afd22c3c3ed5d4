// The copy loop shared by the split and join workers.

#include "CopyData.h"

#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tavrin::fileio {

namespace {

// Writes all `size` bytes, resuming after short writes and interruptions.
void WriteAll(const TFile& to, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(to.Fd(), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TFileError(FailureText("ファイルに書き込めませんでした。", to.Path(), errno));
    }
    if (n == 0) throw TFileError(FailureText("ファイルに書き込めませんでした。", to.Path(), ENOSPC));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void CopyData(const TFile& from, const TFile& to, std::int64_t count, TCopyBuffer& buffer) {
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.Size())));
    const ssize_t got = ::read(from.Fd(), buffer.Data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw TFileError(FailureText("ファイルを読み込めませんでした。", from.Path(), errno));
    }
    if (got == 0) {
      // The file got shorter since its size was taken.
      throw TFileError("ファイルが途中で終わっています。\n" + from.Path());
    }
    WriteAll(to, buffer.Data(), static_cast<std::size_t>(got));
    count -= got;
  }
}

}  // namespace tavrin::fileio
