/*
 * Lists the UTF-8 names of a folder's entries with FindFirstFileW and FindNextFileW, leaving out
 * "." and "..".
 */
#include "platform/Listing.h"

#include "text/PathScan.h"
#include "Win32.h"

namespace tavrin::os {

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder means the current one; a folder name that is not valid UTF-8 yields an empty
  // list.
  const auto pattern = win32::Widen(WithTrailingSeparator(folder.empty() ? "." : folder) + "*");
  if (!pattern) return names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name with no UTF-8 form is left out of the list.
    if (auto utf8 = win32::Narrow(name)) names.push_back(*utf8);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

}  // namespace tavrin::os
