/*
 * Lists a folder's names as readdir gives them, skipping "." and ".."; a folder that can't be
 * opened gives an empty list, as an empty folder does.
 */
#include "platform/Listing.h"

#include <dirent.h>

namespace tavrin::os {

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace tavrin::os
