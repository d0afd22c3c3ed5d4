// The copy shared by the split and join workers.

#include "platform/Copy.h"

#include "Posix.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tavrin::os {

// The descriptors of the two files, for the copy only.
class TFileAccess {
public:
  static int Fd(const TReadFile& file) { return file.FFd; }
  static int Fd(const TNewFile& file) { return file.FFd; }
  static const std::string& Shown(const TNewFile& file) { return file.ShownPath(); }
};

namespace {

// One kernel call moves at most this much, so that progress comes now and
// then and a stop request is not kept waiting long.
constexpr std::int64_t KernelStep = std::int64_t{64} << 20;

TFileError ReadError(const TReadFile& from, int err) {
  return TFileError("ファイルを読み込めませんでした。", from.Path(), err);
}

TFileError WriteError(const TNewFile& to, int err) {
  return TFileError("ファイルに書き込めませんでした。", TFileAccess::Shown(to), err);
}

// The file got shorter since its size was taken.
TFileError ShortSource(const TReadFile& from) {
  return TFileError("ファイルが途中で終わっています。\n" + from.Path());
}

// Moves up to `count` bytes through the buffer; returns the bytes moved, at
// most one buffer's worth.
std::int64_t CopyThroughBuffer(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer) {
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.Size())));
  ssize_t got = 0;
  do {
    got = ::read(TFileAccess::Fd(from), buffer.Data(), want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw ReadError(from, errno);
  if (got == 0) throw ShortSource(from);
  const int err = posix::WriteAll(TFileAccess::Fd(to), std::string_view(buffer.Data(), static_cast<std::size_t>(got)));
  if (err != 0) throw WriteError(to, err);
  return got;
}

// Lets the kernel move up to `count` bytes (no copy through user memory).
// Returns the bytes moved, or 0 when the kernel or the file systems can't do
// this (the caller goes on through the buffer). A failure is retried through
// the buffer, which tells whether the source or the new file failed: the
// kernel reports both as the same error.
std::int64_t CopyInKernel(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer) {
  const auto want = static_cast<std::size_t>(std::min(count, KernelStep));
  ssize_t got = 0;
  do {
    got = ::copy_file_range(TFileAccess::Fd(from), nullptr, TFileAccess::Fd(to), nullptr, want, 0);
  } while (got < 0 && errno == EINTR);
  if (got > 0) return got;
  if (got == 0) throw ShortSource(from);
  if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF) return 0;
  return CopyThroughBuffer(from, to, count, buffer);
}

}  // namespace

void CopyData(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer, TCopyWay& way,
              const TCopied& copied) {
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t moved = way == TCopyWay::Kernel ? CopyInKernel(from, to, count - done, buffer) : 0;
    if (moved == 0) {
      way = TCopyWay::Buffer;
      moved = CopyThroughBuffer(from, to, count - done, buffer);
    }
    done += moved;
    if (copied) copied(moved);
  }
}

}  // namespace tavrin::os
