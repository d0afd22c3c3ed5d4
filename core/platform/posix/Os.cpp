// Questions about paths, folders and disks on Linux and other POSIX systems.

#include "platform/Os.h"

#include "PathScan.h"
#include "Posix.h"
#include "Sysfs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavrin::os {

namespace posix {

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;  // nothing written and no reason given: no room
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string FolderOf(const std::string& path) { return FolderOfPath(path, PosixDialect); }

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems can't sync a folder; the rename stands all the same.
  if (err == EINVAL || err == EROFS) err = 0;
  ::close(fd);
  return err;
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

}  // namespace posix

using posix::RealPath;
using posix::StatOf;

TKind KindOf(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) return TKind::Missing;
  if (S_ISREG(st->st_mode)) return TKind::File;
  if (S_ISDIR(st->st_mode)) return TKind::Folder;
  return TKind::Other;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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

TFailure WriteAccess(const std::string& path) {
  if (::access(path.c_str(), W_OK) == 0) return {};
  return posix::FailureOf(errno);
}

TFreeSpace FreeSpace(const std::string& folder) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return {0, posix::FailureOf(errno)};
  // f_bavail, not f_bfree: the blocks kept for the administrator are no room
  // for the user's pieces.
  const auto blocks = static_cast<std::uint64_t>(vfs.f_bavail);
  const auto blockSize = static_cast<std::uint64_t>(vfs.f_frsize);
  constexpr auto max = static_cast<std::uint64_t>(INT64_MAX);
  // Far beyond any disk, but a file system may report anything.
  if (blockSize != 0 && blocks > max / blockSize) return {INT64_MAX, {}};
  return {static_cast<std::int64_t>(blocks * blockSize), {}};
}

std::optional<std::uint64_t> DiskOf(const std::string& folder) {
  const auto st = StatOf(folder);
  if (!st) return std::nullopt;
  return static_cast<std::uint64_t>(st->st_dev);
}

bool IsRemovable(const std::string& folder) {
  const auto disk = DiskOf(folder);
  return disk && posix::IsRemovableDevice("/sys", *disk);
}

std::optional<std::string> TempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = (tmpdir != nullptr && *tmpdir != '\0') ? std::string(tmpdir) : std::string("/tmp");
  if (KindOf(folder) != TKind::Folder) return std::nullopt;
  return folder;
}

bool SameFileSystem(const std::string& path1, const std::string& path2) {
  const auto st1 = StatOf(path1);
  const auto st2 = StatOf(path2);
  return st1 && st2 && st1->st_dev == st2->st_dev;
}

std::string FollowLink(const std::string& path) {
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  return RealPath(path).value_or(path);  // a dangling link is itself replaced
}

}  // namespace tavrin::os
