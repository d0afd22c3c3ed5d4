#pragma once
// The system as the workers and the job checks see it: the questions they ask
// about folders and disks, and where their new files come from. The program
// hands every worker and check the one real system (RealSystem); tests hand
// in a TSystem of their own that overrides what they script (a full disk, a
// removable one, a file system without nameless files), and calls the real
// one for the rest.

#include <cstdint>
#include <string>

#include "Files.h"
#include "Os.h"

namespace tavrin::os {

class TSystem {
public:
  virtual ~TSystem() = default;

  virtual TKind KindOf(const std::string& path) const;
  virtual TFreeSpace FreeSpace(const std::string& folder) const;
  // Whether `folder` is on a removable disk that holds a medium now.
  virtual bool IsRemovable(const std::string& folder) const;
  // A new file for data that will live in `folder` (TNewFile::Create).
  virtual TNewFile CreateFile(const std::string& folder, const std::string& shownAs) const;
  // TNewFile::WriteBehind, where a slow disk makes the writer wait.
  virtual void WriteBehind(TNewFile& file, std::int64_t from, std::int64_t to) const;
};

// The operating system itself.
const TSystem& RealSystem();

}  // namespace tavrin::os
