#pragma once
// Questions the program asks of the operating system about paths, folders
// and disks. Nothing here opens a file for the program's data: that is
// Files.h. The sources for this platform are in platform/posix/.

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::os {

struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

enum class TKind { Missing, File, Folder, Other };

TKind KindOf(const std::string& path);                        // links followed
bool EntryExists(const std::string& path);                    // anything under that name, a dangling link too
std::optional<std::int64_t> SizeOf(const std::string& path);  // regular files only
std::optional<TFileId> IdOf(const std::string& path);         // links followed
bool IsWritable(const std::string& path);                     // the user may write it

// True when both paths (links followed) live on one file system; false when
// either can't be asked.
bool SameFileSystem(const std::string& path1, const std::string& path2);

// The file a symlink at `path` names, or `path` itself when it is no link or
// a dangling one.
std::string FollowLink(const std::string& path);

// Free bytes for an ordinary user.
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// True when the disk that holds `folder`'s file system is marked removable;
// anything unknown counts as fixed.
bool IsRemovable(const std::string& folder);
// The same question for a device number, asked of the sysfs tree at
// `sysRoot` ("/sys"; a test passes a tree of its own).
bool IsRemovableDevice(const std::string& sysRoot, std::uint64_t device);

// TMPDIR when set and not empty, else /tmp; nullopt when that is no folder.
std::optional<std::string> TempFolder();

// Text of a system error code, for messages.
std::string ErrorText(int err);

}  // namespace tavrin::os
