#pragma once
// Reading an open file at a chosen offset: the recovery engine reads slices
// of many pieces in stripes and packets of recovery files wherever they lie.

#include <cstddef>
#include <cstdint>

#include "Files.h"

namespace tavrin::os {

// Reads up to `size` bytes at `offset` of `file` into `into`; fewer only at
// the file's end. The file's position for sequential reads is left alone.
// Throws TFileError naming the file.
std::size_t ReadAt(TReadFile& file, std::int64_t offset, char* into, std::size_t size);

}  // namespace tavrin::os
