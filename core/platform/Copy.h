#pragma once
// Copying a byte count from an open source into a new file: in the kernel
// where it can, else through one buffer that a worker allocates once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Files.h"

namespace tavrin::os {

// The buffer of the fallback copy (where the kernel refuses: across file
// systems such as tmpfs to ext4). 128 KiB for its worst case, measured on
// these virtual machines (1 GiB split into 1457664-byte pieces, medians of 5
// interleaved runs, bench/copy_methods.sh): quiet and warm 0.333 s against
// 0.311 s with 512 KiB, but with the machine busy and fresh 0.80 s against
// 2.62 s (GNU split 0.99 s). Larger buffers reach user memory that this
// machine hands out slowly.
inline constexpr std::size_t CopyBufferSize = std::size_t{128} << 10;

class TCopyBuffer {
public:
  TCopyBuffer() : FData(std::make_unique_for_overwrite<char[]>(CopyBufferSize)) {}
  char* Data() noexcept { return FData.get(); }
  std::size_t Size() const noexcept { return CopyBufferSize; }

private:
  std::unique_ptr<char[]> FData;
};

// How a copy moves its bytes. The kernel's copy_file_range for every count:
// in every state measured it was never the slowest, while the buffer was up to
// 4 times slower on a busy machine (1 GiB, 737 pieces, medians, busy and
// fresh: split 0.67 s against 2.62 s through 512 KiB, GNU split 0.99 s; join
// 0.61 s against 1.23 s, cat 0.70 s). Quiet and warm the buffer was 10-30 %
// ahead, which is not worth its worst case.
enum class TCopyWay {
  Kernel,  // the kernel's copy; becomes Buffer where the kernel refuses
  Buffer,  // read and write through the buffer
};

// Told of the bytes copied so far, now and then during a long copy.
using TCopied = std::function<void(std::int64_t bytes)>;

// Copies exactly `count` bytes from the current position of `from` to the
// end of `to`. Where the kernel refuses, `way` becomes Buffer, so that a
// worker asks only once. Throws TFileError naming the file that failed: a
// read error of the source, a write error of the new file, or a source that
// ends early.
void CopyData(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer, TCopyWay& way,
              const TCopied& copied = {});

// Copies all of `from`, from its current position: the size taken when it
// was opened, or, when that size was 0 (files such as those in /proc, whose
// status has no length), whatever it holds up to its end. A file whose end is
// not where its size said fails naming it (Changed). Returns the bytes copied.
// The checks of a copy that reads a source itself (the checksum stage's):
// a source that ends before the bytes it was taken to hold (ShortFile), and
// one that holds more than the size taken at its open (Changed). Throw
// TFileError naming the file.
[[noreturn]] void ThrowEndedEarly(const TReadFile& from);
void ExpectEnd(TReadFile& from);

std::int64_t CopyWhole(TReadFile& from, TNewFile& to, TCopyBuffer& buffer, TCopyWay& way,
                       const TCopied& copied = {});

}  // namespace tavrin::os
