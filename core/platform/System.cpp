/*
 * Each TSystem member forwards to the matching free function or TNewFile method, so a test's
 * override replaces only what it scripts.
 */
#include "platform/System.h"

namespace tavrin::os {

TKind TSystem::KindOf(const std::string& path) const { return os::KindOf(path); }

TFreeSpace TSystem::FreeSpace(const std::string& folder) const { return os::FreeSpace(folder); }

bool TSystem::IsRemovable(const std::string& folder) const { return os::IsRemovable(folder); }

TNewFile TSystem::CreateFile(const std::string& folder, const std::string& shownAs) const {
  // Naming is left at its default, so the real system always asks for a nameless file.
  return TNewFile::Create(folder, shownAs);
}

void TSystem::WriteBehind(TNewFile& file, std::int64_t from, std::int64_t to) const { file.WriteBehind(from, to); }

const TSystem& RealSystem() {
  static const TSystem system;
  return system;
}

}  // namespace tavrin::os
