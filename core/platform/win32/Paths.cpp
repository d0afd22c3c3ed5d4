// Paths as the wide file functions take them.

#include "Win32.h"

namespace tavrin::os::win32 {

std::wstring NativePath(std::string_view utf8) {
  std::wstring path = Widen(utf8).value_or(std::wstring());
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Below the classic limit (folders: 248) every call takes the path as it is.
  if (path.size() < 248 || path.starts_with(L"\\\\?\\")) return path;
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return path;
  full.resize(written);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

THandle OpenForQuery(const std::string& path) {
  // No access asked for: attributes and identity need none, and a file
  // another program holds open without sharing still answers.
  return THandle(::CreateFileW(NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace tavrin::os::win32
