// The copy shared by the split and join workers.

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

// The file got shorter since its size was taken.
TFileError ShortSource(const TFile& from) {
  return TFileError("ファイルが途中で終わっています。\n" + from.Path());
}

// Moves `count` bytes through the caller's buffer.
void CopyThroughBuffer(const TFile& from, const TFile& to, std::int64_t count, TCopyBuffer& buffer) {
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.Size())));
    const ssize_t got = ::read(from.Fd(), buffer.Data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw TFileError(FailureText("ファイルを読み込めませんでした。", from.Path(), errno));
    }
    if (got == 0) throw ShortSource(from);
    WriteAll(to, buffer.Data(), static_cast<std::size_t>(got));
    count -= got;
  }
}

// Lets the kernel move the bytes (no copy through user memory). Returns the
// bytes it could not move because the kernel or the file systems can't do
// this (the caller copies those through the buffer); throws on a real failure.
std::int64_t CopyInKernel(const TFile& from, const TFile& to, std::int64_t count) {
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, MaxKernelStep));
    const ssize_t got = ::copy_file_range(from.Fd(), nullptr, to.Fd(), nullptr, want, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) return count;
      // Whether reading or writing failed, the destination names the better
      // suspect (a full disk); the source's errors show as EIO either way.
      throw TFileError(FailureText("ファイルに書き込めませんでした。", to.Path(), errno));
    }
    if (got == 0) throw ShortSource(from);
    count -= got;
  }
  return 0;
}

}  // namespace

void CopyData(const TFile& from, const TFile& to, std::int64_t count, TCopyBuffer& buffer) {
  if (count >= KernelCopyFrom) count = CopyInKernel(from, to, count);
  CopyThroughBuffer(from, to, count, buffer);
}

}  // namespace tavrin::fileio
