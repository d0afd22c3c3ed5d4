#pragma once
// The operating-system layer: the few services the program takes from the
// system, behind one header. OsPosix.cpp implements it here; a Windows build
// replaces that one file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::os {

struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

enum class TKind { Missing, File, Folder, Other };

TKind KindOf(const std::string& path);                        // stat, links followed
std::optional<std::int64_t> SizeOf(const std::string& path);  // regular files only
std::optional<TFileId> IdOf(const std::string& path);         // links followed
bool IsWritable(const std::string& path);                     // access(W_OK)

// Free bytes for an ordinary user (statvfs f_bavail * f_frsize).
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// True when the disk that holds `folder`'s file system is marked removable in
// sysfs; anything unknown counts as fixed.
bool IsRemovable(const std::string& folder);
// The same question for a device number (st_dev), asked of the sysfs tree at
// `sysRoot` ("/sys"; a test passes a tree of its own).
bool IsRemovableDevice(const std::string& sysRoot, std::uint64_t device);

// TMPDIR when set and not empty, else /tmp; nullopt when that is no folder.
std::optional<std::string> TempFolder();

// Makes a new, empty, private file named `prefix` and six unique characters
// in `folder` (which may lack its final separator), closes it and returns its
// path; nullopt with errno set when no file can be made.
std::optional<std::string> NewUniqueFile(const std::string& folder, const std::string& prefix);

// Replaces the contents of the file at `path` (following a link to it) with
// `data`: the bytes go into a new hidden file beside it, which is renamed over
// it, so `path` holds either its old contents or all of `data`, never a part.
// An existing file keeps its permission bits; a new one gets those of any
// new file. Returns 0, or the errno of the step that failed (nothing new is
// left behind then).
int ReplaceFileContents(const std::string& path, std::string_view data);

// Text of errno, for messages.
std::string ErrorText(int err);

}  // namespace tavrin::os
