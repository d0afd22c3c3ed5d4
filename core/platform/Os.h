#pragma once
// Questions the program asks of the operating system about paths, folders
// and disks. Nothing here opens a file for the program's data: that is
// Files.h. The sources for each platform are in platform/posix/ and
// platform/win32/.

#include <cstdint>
#include <optional>
#include <string>

#include "Failure.h"

namespace tavrin::os {

struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

enum class TKind { Missing, File, Folder, Other };

TKind KindOf(const std::string& path);                        // links followed
bool EntryExists(const std::string& path);                    // anything under that name, a dangling link too
bool IsLink(const std::string& path);                         // a symbolic link (Windows: any reparse point)
std::optional<std::int64_t> SizeOf(const std::string& path);  // regular files only
std::optional<TFileId> IdOf(const std::string& path);         // links followed

// Whether the user may write the file at `path`; the reason when not
// (Denied for a file the user may not write, ReadOnly on a read-only mount).
TFailure WriteAccess(const std::string& path);

// True when both paths (links followed) live on one mount of one file
// system, so that a file made at one can be renamed to the other; false when
// either can't be asked. A bind mount of a file system is another mount
// (rename and link across it fail), although its device is the same.
bool SameMount(const std::string& path1, const std::string& path2);

// The file a symlink at `path` names, or `path` itself when it is no link or
// a dangling one.
std::string FollowLink(const std::string& path);

// Free bytes for an ordinary user (the blocks kept for the administrator do
// not count), or why the folder can't be asked.
struct TFreeSpace {
  std::int64_t Bytes = 0;
  TFailure Why;  // set when the folder could not be asked
};
TFreeSpace FreeSpace(const std::string& folder);

// The disk that holds `folder`'s file system, for telling whether a disk was
// changed under a folder.
std::optional<std::uint64_t> DiskOf(const std::string& folder);

// True when the disk that holds `folder`'s file system is marked removable;
// anything unknown counts as fixed.
bool IsRemovable(const std::string& folder);

// TMPDIR when set and not empty, else the system's temporary folder; nullopt
// when that is no folder.
std::optional<std::string> TempFolder();
// The folder TempFolder looks at, whether it exists or not, for the message
// that names it; empty when not even its name can be had.
std::string TempFolderPath();

}  // namespace tavrin::os
