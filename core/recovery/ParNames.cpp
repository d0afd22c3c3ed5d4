/*
 * Lists a split's PAR2 files: STEM.par2 first when it is a regular file, then the STEM.vol*.par2
 * entries of the folder.
 */
#include "recovery/ParNames.h"

#include <algorithm>

#include "text/PathScan.h"
#include "platform/Listing.h"
#include "platform/Os.h"

namespace tavrin::recovery {

std::vector<std::string> ParFilesOfSet(const std::string& stem) {
  const std::string folder = FolderPart(stem);
  const std::string stemName = FileNamePart(stem);
  std::vector<std::string> found;
  // A stem that ends in a separator names no set.
  if (stemName.empty()) return found;
  const std::string index = stem + ".par2";
  if (os::KindOf(index) == os::TKind::File) found.push_back(index);
  const std::vector<std::string> names = os::NamesIn(folder.empty() ? std::string(".") : folder);
  const std::string head = stemName + ".vol";
  const std::string tail = ".par2";
  std::vector<std::string> volumes;
  for (const std::string& name : names) {
    // The length test lets both affixes fit without overlap, so "STEM.vol.par2" is still taken.
    if (name.size() < head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    if (os::KindOf(folder + name) == os::TKind::File) volumes.push_back(folder + name);
  }
  // Plain byte order of the paths, not numeric.
  std::sort(volumes.begin(), volumes.end());
  found.insert(found.end(), volumes.begin(), volumes.end());
  return found;
}

}  // namespace tavrin::recovery
