#pragma once
// Systems the tests hand to the workers in place of the real one.

#include "platform/System.h"

namespace tavrin::test {

// A file system without nameless files (FAT, many FUSE file systems): every
// new file is made under a temporary name of the program's rule.
class TNamedTemporaries : public os::TSystem {
public:
  os::TNewFile CreateFile(const std::string& folder, const std::string& shownAs) const override {
    return os::TNewFile::Create(folder, shownAs, os::TNaming::Named);
  }
};

}  // namespace tavrin::test
