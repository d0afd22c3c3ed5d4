#pragma once
// Shared by the platforms' sources: the record of an existing file that the
// replace writes over in place (io::OpenInPlace), whatever holds its handle.

#include <string>

#include "text/PathScan.h"

namespace tavrin::os {

template <class TRecord>
void MarkInPlace(TRecord& file, const std::string& path) {
  file.Folder = FolderOfPath(path);
  file.ShownAs = path;
  file.InPlace = true;
}

}  // namespace tavrin::os
