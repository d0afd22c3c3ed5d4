// The calls the portable copy and the replace make of Linux.

#include "platform/FileIo.h"

#include "Posix.h"
#include "platform/InPlace.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrin::os::io {

// Retries only when a signal interrupts the read; 0 means end of file, and a short count is
// returned as it is, so callers loop until they have what they need.
std::size_t Read(TReadFile& from, char* into, std::size_t size) {
  ssize_t got = 0;
  do {
    got = ::read(from.Impl().Fd, into, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw TFileError(CantReadText, from.Path(), posix::FailureOf(errno));
  return static_cast<std::size_t>(got);
}

// Copies up to count bytes from the source's current position to the new file's position, moving
// both. Refused tells the caller the kernel won't do this copy (another file system, no support)
// so it can fall back to reads and writes; Failed is any other error.
TKernelCopy KernelCopy(TReadFile& from, TNewFile& to, std::int64_t count) {
  ssize_t got = 0;
  do {
    got = ::copy_file_range(from.Impl().Fd, nullptr, to.Impl().Fd, nullptr, static_cast<std::size_t>(count), 0);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    // Written is the new file's length so far: EndInPlace cuts the file to it and CloneRange uses
    // it as its destination offset.
    to.Impl().Written += got;
    return {TKernelCopy::Moved, got};
  }
  // End: the source has no bytes left at its position.
  if (got == 0) return {TKernelCopy::End, 0};
  if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF) {
    return {TKernelCopy::Refused, 0};
  }
  return {TKernelCopy::Failed, 0};
}

// Reads at an absolute offset without moving the descriptor's position, so it doesn't disturb the
// sequential reads of Read.
std::size_t ReadAt(TReadFile& from, std::int64_t offset, char* into, std::size_t size) {
  ssize_t got = 0;
  do {
    got = ::pread(from.Impl().Fd, into, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw TFileError(CantReadText, from.Path(), posix::FailureOf(errno));
  return static_cast<std::size_t>(got);
}

std::int64_t Position(TReadFile& from) {
  const off_t at = ::lseek(from.Impl().Fd, 0, SEEK_CUR);
  if (at < 0) throw TFileError(CantReadText, from.Path(), posix::FailureOf(errno));
  return static_cast<std::int64_t>(at);
}

// F_DUPFD_CLOEXEC gives a second descriptor on the same open file, so the two share one position:
// a read through either moves both. Path, size and id are taken from the original.
TReadFile Share(TReadFile& from) {
  auto impl = std::make_unique<TReadFile::TImpl>();
  impl->Fd = ::fcntl(from.Impl().Fd, F_DUPFD_CLOEXEC, 0);
  if (impl->Fd < 0) throw TFileError(CantOpenText, from.Path(), posix::FailureOf(errno));
  return TReadFile(std::move(impl), from.Path(), from.Size(), from.Id());
}

// Size, then modification and change times in nanoseconds: for example, tv_sec 2 and tv_nsec 5
// give 2000000005.
TStamp StampOf(TReadFile& file) {
  struct stat st {};
  if (::fstat(file.Impl().Fd, &st) != 0) throw TFileError(CantReadText, file.Path(), posix::FailureOf(errno));
  const auto nanoseconds = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
  };
  return {static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// Shares count bytes from the source's position into the new file at its written length, as a
// reflink rather than a copy. Refused means the file system or this pair of files can't clone, so
// the caller can fall back.
TKernelCopy CloneRange(TReadFile& from, TNewFile& to, std::int64_t count) {
  const int in = from.Impl().Fd;
  const int out = to.Impl().Fd;
  const off_t at = ::lseek(in, 0, SEEK_CUR);
  // Nothing is tried for a zero or negative count, or when the source's position can't be read.
  if (at < 0 || count <= 0) return {TKernelCopy::Refused, 0};
  // Written, not the descriptor's position, is the destination offset, so the clone lands right
  // after the last byte written.
  const std::int64_t end = to.Impl().Written;
  file_clone_range range{};
  range.src_fd = in;
  range.src_offset = static_cast<std::uint64_t>(at);
  range.src_length = static_cast<std::uint64_t>(count);
  range.dest_offset = static_cast<std::uint64_t>(end);
  if (::ioctl(out, FICLONERANGE, &range) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
        errno == EBADF || errno == EPERM || errno == ETXTBSY) {
      return {TKernelCopy::Refused, 0};
    }
    return {TKernelCopy::Failed, 0};
  }
  // Both positions move on as a copy would have moved them.
  if (::lseek(in, at + count, SEEK_SET) < 0 || ::lseek(out, end + count, SEEK_SET) < 0) {
    // The clone has already happened here, but Written stays as it was when a seek fails.
    return {TKernelCopy::Failed, 0};
  }
  to.Impl().Written = end + count;
  return {TKernelCopy::Moved, count};
}

// Opens the new file again for reading: through /proc while its descriptor is open, else through
// its temporary name.
TReadFile ReadBack(TNewFile& file) {
  TNewFile::TImpl& data = file.Impl();
  // A description of its own, so that its position starts at 0.
  const std::string self =
      data.Fd >= 0 ? "/proc/self/fd/" + std::to_string(data.Fd) : data.TempPath;
  TReadFile back = TReadFile::Open(self);
  // Named in messages as the file it will become.
  auto impl = std::make_unique<TReadFile::TImpl>();
  // The descriptor moves to a fresh impl; the -1 left behind keeps back's destructor from closing
  // it.
  impl->Fd = std::exchange(back.Impl().Fd, -1);
  return TReadFile(std::move(impl), file.ShownPath(), back.Size(), back.Id());
}

TNewFile OpenInPlace(const std::string& path) {
  // Never created here, never cut first: the old bytes go only as the new
  // ones are written over them.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw TFileError(CantOpenText, path, posix::FailureOf(errno));
  struct stat st {};
  // KeepRegularFile closes fd itself when it refuses the file, and clears O_NONBLOCK when it keeps
  // it.
  if (const TFailure why = posix::KeepRegularFile(fd, st)) throw TFileError(CantOpenText, path, why);
  auto impl = std::make_unique<TNewFile::TImpl>();
  impl->Fd = fd;
  MarkInPlace(*impl, path);
  return TNewFile(std::move(impl));
}

// Checks before any old byte is overwritten that length bytes will fit: first against the
// process's file size limit, then by reserving blocks, else by comparing free space.
void ReserveInPlace(TNewFile& file, std::int64_t length) {
  TNewFile::TImpl& data = file.Impl();
  const std::string& path = data.ShownAs;
  if (length <= 0) return;
  struct rlimit limit {};
  // A length over RLIMIT_FSIZE would fail partway through the writes, so it is reported now, with
  // EFBIG.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(limit.rlim_cur)) {
    throw TFileError(CantWriteText, path, posix::FailureOf(EFBIG));
  }
  int err = 0;
  do {
    // FALLOC_FL_KEEP_SIZE reserves the blocks without changing the file's size, so the old length
    // stands until EndInPlace cuts the file.
    err = ::fallocate(data.Fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
  } while (err == EINTR);
  if (err == 0) return;
  if (err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) throw TFileError(CantWriteText, path, posix::FailureOf(err));
  // No reservation on this file system (FAT through FUSE, some network
  // ones): the blocks the file lacks for the new length must be free now.
  // A file system that can't say its free space either is written as before.
  struct stat st {};
  struct statvfs vfs {};
  if (::fstat(data.Fd, &st) != 0 || ::fstatvfs(data.Fd, &vfs) != 0) return;
  // st_blocks counts 512-byte units whatever the file system's block size is.
  const std::int64_t held = static_cast<std::int64_t>(st.st_blocks) * 512;
  const auto needed = static_cast<std::uint64_t>(length - held);
  const auto blockSize = static_cast<std::uint64_t>(vfs.f_frsize);
  // For example, length 10000, held 4096 and f_frsize 4096 give needed 5904, which rounds up to 2
  // blocks; fewer than 2 free blocks throws ENOSPC. The length > held test comes first because
  // needed wraps when length is smaller.
  if (length > held && blockSize != 0 && static_cast<std::uint64_t>(vfs.f_bavail) < (needed + blockSize - 1) / blockSize) {
    throw TFileError(CantWriteText, path, posix::FailureOf(ENOSPC));
  }
}

// Cuts the file to the bytes written, so the old bytes past them go, then flushes the data. Fd is
// set to -1 before close so the impl's destructor won't close it a second time, even when close
// fails.
void EndInPlace(TNewFile& file) {
  TNewFile::TImpl& data = file.Impl();
  const std::string& path = data.ShownAs;
  if (::ftruncate(data.Fd, static_cast<off_t>(data.Written)) != 0 || ::fdatasync(data.Fd) != 0) {
    throw TFileError(CantWriteText, path, posix::FailureOf(errno));
  }
  const int fd = data.Fd;
  data.Fd = -1;
  if (::close(fd) != 0) throw TFileError(CantWriteText, path, posix::FailureOf(errno));
}

}  // namespace tavrin::os::io
