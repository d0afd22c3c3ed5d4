// What a replaced file must keep: its owner and group, every mode bit
// (setuid, setgid and sticky too), its access control list, its user
// attributes and the inode flags a user sets with chattr. Carried onto the
// new file before it is renamed over the old one, then read back: a rename
// happens only when nothing would be lost. Security labels are the system's
// business (a policy gives them), not carried.

#include "Posix.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tavrin::os::posix {

namespace {

// The attributes a replaced file keeps: the user's own, and the access
// control list (stored as an attribute). Not the "security." ones, which the
// system sets itself, nor "trusted." ones.
bool Carried(const std::string& name) {
  return name.rfind("user.", 0) == 0 || name == "system.posix_acl_access";
}

// The names of a file's attributes that are carried; nullopt when they
// can't be read (a file system without attributes has none: empty).
std::optional<std::set<std::string>> CarriedNames(int fd, const char* path) {
  for (;;) {
    const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return std::set<std::string>{};
      return std::nullopt;
    }
    std::vector<char> list(static_cast<std::size_t>(size) + 1);
    const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::listxattr(path, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return std::nullopt;
    std::set<std::string> names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
      std::string name(list.data() + i);
      i += name.size() + 1;
      if (Carried(name)) names.insert(std::move(name));
    }
    return names;
  }
}

std::optional<std::string> ValueOf(int fd, const char* path, const std::string& name) {
  for (;;) {
    const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name.c_str(), nullptr, 0) : ::getxattr(path, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name.c_str(), value.data(), value.size())
                                : ::getxattr(path, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives `fd` exactly the carried attributes of `path`; true when they match.
bool CarryAttributes(int fd, const char* path) {
  const auto old = CarriedNames(-1, path);
  const auto now = CarriedNames(fd, nullptr);
  if (!old || !now) return false;
  // One a folder's default list gave the new file, which the old one lacks.
  for (const std::string& name : *now) {
    if (old->count(name) == 0 && ::fremovexattr(fd, name.c_str()) != 0) return false;
  }
  for (const std::string& name : *old) {
    const auto value = ValueOf(-1, path, name);
    if (!value || ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
    if (ValueOf(fd, nullptr, name) != value) return false;
  }
  return true;
}

// The inode flags a replaced file keeps: those chattr sets on a file (d, A,
// S, c, s, u, t, C, m, x, and j, which needs a capability: without it the
// file is written in place). Append-only and immutable files can't be
// replaced at all; the rest are the file system's own.
constexpr unsigned CarriedFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_SECRM_FL | FS_UNRM_FL |
                                  FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_DAX_FL | FS_JOURNAL_DATA_FL;

// The file's inode flags; 0 where the file system has none.
std::optional<unsigned> FlagsOf(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) return static_cast<unsigned>(flags);
  if (errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0u;
  return std::nullopt;
}

std::optional<unsigned> FlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  const auto flags = FlagsOf(fd);
  ::close(fd);
  return flags;
}

}  // namespace

bool CarryFlags(int fd, const std::string& target) {
  const auto old = FlagsOf(target);
  const auto now = FlagsOf(fd);
  if (!old || !now) return false;
  const unsigned wanted = (*now & ~CarriedFlags) | (*old & CarriedFlags);
  if (wanted == *now) return true;
  int flags = static_cast<int>(wanted);
  if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) return false;
  const auto set = FlagsOf(fd);
  return set && (*set & CarriedFlags) == (*old & CarriedFlags);
}

bool CarryIdentity(int fd, const std::string& target) {
  struct stat old {};
  struct stat now {};
  if (::stat(target.c_str(), &old) != 0 || ::fstat(fd, &now) != 0) return false;
  // A second name would keep the old bytes after a rename.
  if (old.st_nlink != 1 || old.st_dev != now.st_dev) return false;
  // Owner first: a change of owner clears the mode's special bits. Where the
  // user may not give the file away, the check below sees it.
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  }
  if (!CarryAttributes(fd, target.c_str()) || !CarryFlags(fd, target)) return false;
  // The bits after the list (an access control list sets the group bits)
  // and after the owner (a change of owner clears setuid and setgid). The
  // system may drop setgid for a user outside the group: read back.
  const mode_t bits = old.st_mode & 07777;
  if (::fchmod(fd, bits) != 0 && (now.st_mode & 07777) != bits) return false;
  if (::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == bits;
}

}  // namespace tavrin::os::posix
