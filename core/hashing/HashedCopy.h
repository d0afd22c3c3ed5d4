#pragma once
// Copying through the checksum stage: each block read from a source is
// written to the new file (when there is one) and handed to the stage as the
// next bytes of a part, so that the hashing runs beside the copy; when the
// stage can't keep up with one part alone, the new file's bytes are read back
// from it (TChecksumPipeline::AcquireForWrite). Reading the bytes into the
// program ends the kernel's own copy for that run, except where the file
// system shares extents (CloneHashed): a run without checksums copies with
// CopyData / CopyWhole (platform/Copy.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hashing/ChecksumPipeline.h"
#include "platform/Copy.h"

namespace tavrin {

// Copies `count` bytes of `from` from its position (ShortFile when it ends
// first), or, with no count, the whole file as CopyWhole takes it. `to` may
// be null: the bytes are then only hashed. With a `way` of Kernel the kernel
// copies into `to` and the stage reads the bytes back from it; where the
// kernel refuses, `way` becomes Buffer. Without a way, through the pool.
// Returns the bytes copied. Throws TFileError naming the file that failed.
std::int64_t CopyHashed(os::TReadFile& from, os::TNewFile* to, std::optional<std::int64_t> count,
                        TChecksumPipeline& stage, std::int64_t part, const os::TCopied& copied = {},
                        os::TCopyWay* way = nullptr);

// A source whose ranges the stage may hash in place of pieces cloned from it:
// a second handle on it, and whether its file system still shares extents.
struct TCloneSource {
  bool Refused = false;  // a clone was refused once: the rest is copied
  std::shared_ptr<os::TReadFile> Shared;  // made at the first clone
};

// Where the file systems share extents (XFS with reflink, btrfs): clones the
// next `count` bytes of `from` into the empty `to` and hands them to the stage
// as the whole of `part`, ended: the stage hashes the source's range, which
// holds the same bytes unless the source changed since the clone, and hashes
// the piece itself then. False, with nothing done, where the file systems
// can't share (`clone.Refused` is then set for the pieces after). Throws
// TFileError naming the file that failed.
bool CloneHashed(os::TReadFile& from, os::TNewFile& to, std::int64_t count, TChecksumPipeline& stage,
                 std::int64_t part, TCloneSource& clone);

}  // namespace tavrin
