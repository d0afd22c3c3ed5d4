#pragma once
// Helpers shared by the Windows sources of the platform layer, and nowhere
// else. The core keeps paths and texts as UTF-8; the system takes UTF-16.
// Conversions happen here, at the boundary, and nowhere else.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Failure.h"
#include "platform/Files.h"

namespace tavrin::os::win32 {

// Bytes of `codePage` to UTF-16; nullopt when they are not valid there.
std::optional<std::wstring> Decode(UINT codePage, std::string_view bytes);
// UTF-8 to UTF-16; nullopt when `utf8` is not valid UTF-8.
inline std::optional<std::wstring> Widen(std::string_view utf8) { return Decode(CP_UTF8, utf8); }
// UTF-16 to bytes of `codePage`; nullopt when a character has none there
// (never a best-fit look-alike), or for a lone surrogate in UTF-8.
std::optional<std::string> Encode(UINT codePage, std::wstring_view text);
// UTF-16 to UTF-8; a lone surrogate (which no UTF-8 can carry) gives nullopt.
inline std::optional<std::string> Narrow(std::wstring_view utf16) { return Encode(CP_UTF8, utf16); }

// The UTF-16 form of a path for the wide file functions: "/" becomes "\",
// and a path too long for the classic limit gets the "\\?\" prefix that
// lifts it. Invalid UTF-8 gives an empty name, which every call refuses.
std::wstring NativePath(std::string_view utf8);

// The system's own text for an error code (FormatMessageW), in UTF-8,
// without the line break Windows ends it with.
std::string SystemText(DWORD error);

// Closes a handle when it goes out of scope.
class THandle {
public:
  THandle() = default;
  explicit THandle(HANDLE handle) noexcept : FHandle(handle) {}
  THandle(THandle&& other) noexcept : FHandle(other.Release()) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Reset(); }

  bool Ok() const noexcept { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE Get() const noexcept { return FHandle; }
  HANDLE Release() noexcept {
    HANDLE handle = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept {
    if (Ok()) ::CloseHandle(FHandle);
    FHandle = handle;
  }

private:
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// The reason and the system's text for an error code (GetLastError()).
TFailure FailureOf(DWORD error);

// Held while a temporary name exists without the mark that has the system
// delete it (just made, or unmarked and being renamed into place), and by
// the clean-up at the end of the program: a Ctrl+C never leaves such a name
// behind.
std::mutex& TemporariesLock();

// Opens `path` for questions about it (attributes, identity), sharing it
// with everyone; a folder opens too. Links are followed.
THandle OpenForQuery(const std::string& path);

// Marks an open file for deletion when its last handle closes (also when the
// program is killed), or takes the mark off. False with GetLastError() set
// when the system refuses.
bool MarkForDeletion(HANDLE file, bool on);

// Gives the open file `file` the attributes (hidden, system, archive, ...),
// the access control list and the owner of the file at `target`. True when
// it now has all of them and `target` has no second name and no other data
// stream, so that a rename loses nothing.
bool CarryIdentity(HANDLE file, const std::string& target);

}  // namespace tavrin::os::win32

namespace tavrin::os {

struct TReadFile::TImpl {
  win32::THandle Handle;
  std::int64_t Position = 0;  // reads give their offset: a handle shared with a writer keeps its own
};

struct TNewFile::TImpl {
  win32::THandle Handle;
  std::string Folder;    // where it lives
  std::string TempPath;  // its temporary name (marked for deletion until published)
  std::string ShownAs;   // the path it will take, for messages
  bool InPlace = false;  // an existing file written over (OpenInPlace)
  std::int64_t Written = 0;
};

}  // namespace tavrin::os
