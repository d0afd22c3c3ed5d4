// Questions about paths, folders and disks on Linux and other POSIX systems.

#include "platform/Os.h"

#include "Posix.h"
#include "Sysfs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavrin::os {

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

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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

std::string TempFolderPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  return (tmpdir != nullptr && *tmpdir != '\0') ? std::string(tmpdir) : std::string("/tmp");
}

std::optional<std::string> TempFolder() {
  std::string folder = TempFolderPath();
  if (KindOf(folder) != TKind::Folder) return std::nullopt;
  return folder;
}

bool SameMount(const std::string& path1, const std::string& path2) {
  // statx gives the mount's id (Linux 5.8 and later); the device number
  // alone can't tell a bind mount from the file system it shows.
  struct statx sx1 {};
  struct statx sx2 {};
  if (::statx(AT_FDCWD, path1.c_str(), 0, STATX_MNT_ID, &sx1) != 0 ||
      ::statx(AT_FDCWD, path2.c_str(), 0, STATX_MNT_ID, &sx2) != 0) {
    return false;
  }
  if (sx1.stx_dev_major != sx2.stx_dev_major || sx1.stx_dev_minor != sx2.stx_dev_minor) return false;
  if ((sx1.stx_mask & sx2.stx_mask & STATX_MNT_ID) != 0) return sx1.stx_mnt_id == sx2.stx_mnt_id;
  return true;  // an older kernel: the device is all there is to compare
}

std::string FollowLink(const std::string& path) {
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  return RealPath(path).value_or(path);  // a dangling link is itself replaced
}

}  // namespace tavrin::os
