// Helpers shared by the POSIX sources of the platform layer (Posix.h).

#include "Posix.h"

#include "text/PathScan.h"
#include "Sysfs.h"
#include "platform/Os.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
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

// Takes a descriptor opened with O_NONBLOCK (so that a named pipe can't hang
// the open) and keeps it only when it names a regular file, made blocking
// again; otherwise closes it and returns why. `st` gets its status.
TFailure KeepRegularFile(int fd, struct stat& st) {
  TFailure why;
  if (::fstat(fd, &st) != 0) {
    why = FailureOf(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = Failure(TReason::Folder);
  } else if (!S_ISREG(st.st_mode)) {
    why = Failure(TReason::NotAFile);
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) why = FailureOf(errno);
  }
  if (why) ::close(fd);
  return why;
}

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

}  // namespace tavrin::os
