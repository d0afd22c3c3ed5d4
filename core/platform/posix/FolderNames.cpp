/*
 * Lists a folder's names (an empty path means the current folder) without "." and "..", in
 * readdir's order; nullopt when the folder can't be opened.
 */
#include "platform/FolderNames.h"

#include <dirent.h>

#include <cstring>

namespace tavrin::os {

std::optional<std::vector<std::string>> NamesInFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace tavrin::os
