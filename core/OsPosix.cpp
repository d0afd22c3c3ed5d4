// The operating-system layer on Linux and other POSIX systems.

#include "Os.h"

#include "PathScan.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

namespace tavrin::os {

namespace {

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// The canonical path of an existing path, or nullopt.
std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Writes all of `data`, going on after short writes and interruptions.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// strerror_r comes in two forms: glibc's returns the text, the XSI one
// returns 0 and fills the buffer.
[[maybe_unused]] std::string PickErrorText(const char* text, const char*) { return text; }
[[maybe_unused]] std::string PickErrorText(int rc, const char* buffer) {
  return rc == 0 ? std::string(buffer) : std::string("unknown error");
}

}  // namespace

TKind KindOf(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) return TKind::Missing;
  if (S_ISREG(st->st_mode)) return TKind::File;
  if (S_ISDIR(st->st_mode)) return TKind::Folder;
  return TKind::Other;
}

std::optional<std::int64_t> SizeOf(const std::string& path) {
  const auto st = StatOf(path);
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st->st_size);
}

std::optional<TFileId> IdOf(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) return std::nullopt;
  return TFileId{static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino)};
}

bool IsWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::optional<std::int64_t> FreeBytes(const std::string& folder) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return std::nullopt;
  const auto blocks = static_cast<std::uint64_t>(vfs.f_bavail);
  const auto blockSize = static_cast<std::uint64_t>(vfs.f_frsize);
  constexpr auto max = static_cast<std::uint64_t>(INT64_MAX);
  // Far beyond any disk, but a file system may report anything.
  if (blockSize != 0 && blocks > max / blockSize) return INT64_MAX;
  return static_cast<std::int64_t>(blocks * blockSize);
}

bool IsRemovable(const std::string& folder) {
  const auto st = StatOf(folder);
  if (!st) return false;
  return IsRemovableDevice("/sys", static_cast<std::uint64_t>(st->st_dev));
}

bool IsRemovableDevice(const std::string& sysRoot, std::uint64_t device) {
  // The file system's device, e.g. /sys/dev/block/8:17 -> .../sdb/sdb1. A
  // partition has a "partition" file and its disk is the parent folder; only
  // the whole disk says whether it is removable. Devices without a block
  // device (tmpfs, network file systems) have no entry here and count as fixed.
  const auto dev = static_cast<dev_t>(device);
  const std::string link =
      sysRoot + "/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  const auto resolved = RealPath(link);
  if (!resolved) return false;
  std::string disk = *resolved;
  if (KindOf(disk + "/partition") == TKind::File) {
    const std::size_t slash = disk.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    disk.resize(slash);
  }
  std::ifstream flag(disk + "/removable");
  int removable = 0;
  if (!(flag >> removable)) return false;
  return removable == 1;
}

std::optional<std::string> TempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = (tmpdir != nullptr && *tmpdir != '\0') ? std::string(tmpdir) : std::string("/tmp");
  if (KindOf(folder) != TKind::Folder) return std::nullopt;
  return folder;
}

std::optional<std::string> NewUniqueFile(const std::string& folder, const std::string& prefix) {
  if (folder.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string path = WithTrailingSeparator(folder, PosixDialect) + prefix + "XXXXXX";
  const int fd = ::mkstemp(path.data());  // 0600: private until someone widens it
  if (fd < 0) return std::nullopt;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());  // best effort: the close error is the one to report
    errno = err;
    return std::nullopt;
  }
  return path;
}

int ReplaceFileContents(const std::string& path, std::string_view data) {
  // Through a link, the file it names is replaced, not the link.
  std::string target = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (auto real = RealPath(path)) target = *real;
  }

  const auto existing = StatOf(target);
  if (existing) {
    if (S_ISDIR(existing->st_mode)) return EISDIR;
    if (!S_ISREG(existing->st_mode)) return EINVAL;
    // A file the user may not write is not replaced, although the folder
    // would allow the rename.
    if (!IsWritable(target)) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }

  const std::string folder = FolderPart(target, PosixDialect);
  // Cut, so that a long name still leaves room for the temporary's suffix.
  const std::string name = FileNamePart(target, PosixDialect).substr(0, 100);
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    // 0666 less the umask: the mode of any new file.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);  // already failing: the first error is the one to report
    ::unlink(temp.c_str());
    return err;
  };
  if (existing && ::fchmod(fd, existing->st_mode & 07777) != 0) return fail(errno);
  if (!WriteAll(fd, data)) return fail(errno);
  // On disk before the rename, so that a crash leaves old or new contents.
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return 0;
}

std::string ErrorText(int err) {
  char buffer[256] = {};
  return PickErrorText(::strerror_r(err, buffer, sizeof buffer), buffer);
}

}  // namespace tavrin::os
