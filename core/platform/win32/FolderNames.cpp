/*
 * Lists the entry names in a folder (the current one when the path is empty) through a "*" search,
 * leaving out "." and "..".
 */
#include "platform/FolderNames.h"

#include "PathScan.h"
#include "Win32.h"

namespace tavrin::os {

std::optional<std::vector<std::string>> NamesInFolder(const std::string& folder) {
  const std::wstring pattern = win32::NativePath(WithTrailingSeparator(folder.empty() ? "." : folder) + "*");
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A search that matches nothing is an empty list, not a failure; any other error gives
    // nullopt.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name that UTF-8 can't carry can't be one the program looks for.
    if (auto utf8 = win32::Narrow(name)) names.push_back(std::move(*utf8));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  // Names come in the order the file system hands them out.
  return names;
}

}  // namespace tavrin::os
