#pragma once
// The few calls the portable copy (Copy.cpp) makes of each platform. Each
// throws TFileError naming the file that failed.

#include <cstddef>
#include <cstdint>

#include "Files.h"

namespace tavrin::os::io {

// Reads up to `size` bytes at the file's position into `into`; 0 at its end.
std::size_t Read(TReadFile& from, char* into, std::size_t size);

// What the kernel's own copy did with one request.
struct TKernelCopy {
  enum { Moved, End, Refused, Failed } Result = Refused;
  std::int64_t Bytes = 0;  // for Moved
};

// Reads up to `size` bytes at `offset` into `into`, leaving the file's
// position alone; 0 at its end. Safe beside other reads of the same handle.
std::size_t ReadAt(TReadFile& from, std::int64_t offset, char* into, std::size_t size);

// The file's position: where Read reads next.
std::int64_t Position(TReadFile& from);

// A second handle on the file `from` has open (never a reopen by name, which
// could find another file), for reads with ReadAt on another thread.
TReadFile Share(TReadFile& from);

// What a file's status says of its contents: equal stamps before and after a
// read mean no write reached the file in between (a write sets the change
// time; the clock's tick is a few milliseconds, so a write within the tick of
// an earlier one may leave it unchanged, which the size check can't catch).
struct TStamp {
  std::int64_t Size = 0;
  std::int64_t Modified = 0;  // nanoseconds
  std::int64_t Changed = 0;   // nanoseconds, the status change time
  bool operator==(const TStamp&) const = default;
};
TStamp StampOf(TReadFile& file);

// Lets the kernel move up to `count` bytes without passing them through the
// program. Refused: the kernel or the file systems can't do this at all.
// Failed: this request failed; the buffer copy then tells which side.
TKernelCopy KernelCopy(TReadFile& from, TNewFile& to, std::int64_t count);

// Lets the file system share `count` bytes of `from`, from its position,
// with the end of `to` (a reflink: XFS, btrfs), advancing both. Moved with
// the whole count; Refused (no sharing here: another file system, a range
// off the file system's block size) or Failed having changed nothing.
TKernelCopy CloneRange(TReadFile& from, TNewFile& to, std::int64_t count);

}  // namespace tavrin::os::io

namespace tavrin::os::io {

// Gives the whole data in `file` its name: the platform's part of
// TNewFile::Publish, which lets go of the file afterwards, named or not.
void Name(TNewFile& file, const std::string& path, TPublish how, bool durable);

// The data written so far into `file`, open for reading from its start.
TReadFile ReadBack(TNewFile& file);

// An existing regular file open for writing from its start, in place: its
// owner, attributes and links stay as they are. Publish is not used on it;
// EndInPlace ends it.
TNewFile OpenInPlace(const std::string& path);

// Makes sure the file opened by OpenInPlace can take `length` bytes before
// any is written over: the blocks are reserved where the file system can
// (its length stays), else the free space is compared with what the longer
// length needs (where it can be asked); a file-size limit counts too. Throws
// TFileError (NoRoom) with the file untouched.
void ReserveInPlace(TNewFile& file, std::int64_t length);

// Cuts the file opened by OpenInPlace at the bytes written, writes it out to
// the disk and closes it.
void EndInPlace(TNewFile& file);

// Gives the still empty `data` what some file systems let a file take only
// while it is empty (the inode flags of the file at `target`, such as no
// copy-on-write); PrepareRename checks that it took. Best effort.
void PrepareEmpty(TNewFile& data, const std::string& target);

// Gives `data` everything the existing file at `target` has that a rename
// would lose (owner and group, every mode bit, access control list, user
// attributes, inode flags) and stages it in the target's folder. True when the data can
// now take the target's place by rename without a loss; false when it can't
// (a second hard link, another file system, something that won't carry).
bool PrepareRename(TNewFile& data, const std::string& target);

}  // namespace tavrin::os::io
