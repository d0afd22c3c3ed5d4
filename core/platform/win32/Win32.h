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

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::os::win32 {

// UTF-8 to UTF-16; nullopt when `utf8` is not valid UTF-8.
std::optional<std::wstring> Widen(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate (which no UTF-8 can carry) gives nullopt.
std::optional<std::string> Narrow(std::wstring_view utf16);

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

// Opens `path` for questions about it (attributes, identity), sharing it
// with everyone; a folder opens too. Links are followed.
THandle OpenForQuery(const std::string& path);

}  // namespace tavrin::os::win32
