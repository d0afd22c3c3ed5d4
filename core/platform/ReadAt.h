#pragma once
// Reading an open file at a chosen offset until the bytes asked for are in
// or the file ends: the recovery engine reads slices of many pieces in
// stripes and packets of recovery files wherever they lie.

#include <cstddef>
#include <cstdint>

#include "Files.h"

namespace tavrin::os {

// Reads `size` bytes at `offset` of `file` into `into`; fewer only at the
// file's end. The file's position for sequential reads is left alone.
// Throws TFileError naming the file.
std::size_t FillAt(TReadFile& file, std::int64_t offset, char* into, std::size_t size);

}  // namespace tavrin::os
