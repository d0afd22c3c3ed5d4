#pragma once
// The operating-system layer: the few services the program takes from the
// system, behind one header. OsPosix.cpp implements it here; a Windows build
// replaces that one file.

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

TKind KindOf(const std::string& path);                        // stat, links followed
std::optional<std::int64_t> SizeOf(const std::string& path);  // regular files only
std::optional<TFileId> IdOf(const std::string& path);         // links followed
bool IsWritable(const std::string& path);                     // access(W_OK)

// Free bytes for an ordinary user (statvfs f_bavail * f_frsize).
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// True when the disk that holds `folder`'s file system is marked removable in
// sysfs; anything unknown counts as fixed.
bool IsRemovable(const std::string& folder);

// TMPDIR when set and not empty, else /tmp; nullopt when that is no folder.
std::optional<std::string> TempFolder();

// Text of errno, for messages.
std::string ErrorText(int err);

}  // namespace tavrin::os
