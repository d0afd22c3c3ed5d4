#pragma once
// Copying through the checksum stage: each block read from a source is
// written to the new file (when there is one) and handed to the stage as the
// next bytes of a part, so that the hashing runs beside the copy. Reading the
// bytes into the program ends the kernel's own copy for that run: a run
// without checksums copies with CopyData / CopyWhole (platform/Copy.h).

#include <cstdint>
#include <optional>
#include <string>

#include "ChecksumPipeline.h"
#include "platform/Copy.h"

namespace tavrin {

// Copies `count` bytes of `from` from its position (ShortFile when it ends
// first), or, with no count, the whole file as CopyWhole takes it. `to` may
// be null: the bytes are then only hashed. Returns the bytes copied. Throws
// TFileError naming the file that failed.
std::int64_t CopyHashed(os::TReadFile& from, os::TNewFile* to, std::optional<std::int64_t> count,
                        TChecksumPipeline& stage, std::int64_t part, const os::TCopied& copied = {});

// The whole of a small text file (a checksum file) of at most `limit` bytes,
// read no further than that: a file that holds more is too large. Without
// text, why: the system's reason (permission, a folder, a device), or
// TReason::Other with "大きすぎます。".
struct TSmallFile {
  std::optional<std::string> Text;
  os::TFailure Why;
};
TSmallFile ReadSmallFile(const std::string& path, std::int64_t limit);

}  // namespace tavrin
