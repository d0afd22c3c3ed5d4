#pragma once
// Copying a byte count from an open source into a new file: in the kernel
// where it can, else through one buffer that a worker allocates once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Files.h"

namespace tavrin::os {

// 512 KiB, measured: a larger buffer no longer stays in a core's own cache
// (AMD EPYC virtual machines here), and every copy through it slows down
// sharply when other programs run. Splitting 1 GiB into 1457664-byte pieces,
// warm cache, medians of 7 interleaved runs on a busy machine: 256 KiB 1.43 s,
// 512 KiB 1.19 s, 1 MiB 2.58 s, GNU split 1.71 s; 2 MiB was 3-7 times slower
// than 512 KiB even on a quiet machine.
inline constexpr std::size_t CopyBufferSize = std::size_t{512} << 10;

class TCopyBuffer {
public:
  TCopyBuffer() : FData(std::make_unique_for_overwrite<char[]>(CopyBufferSize)) {}
  char* Data() noexcept { return FData.get(); }
  std::size_t Size() const noexcept { return CopyBufferSize; }

private:
  std::unique_ptr<char[]> FData;
};

// How a copy moves its bytes.
enum class TCopyWay {
  Kernel,  // copy_file_range, falling back to the buffer where refused
  Buffer,  // read and write through the buffer
};

// From this many bytes on, the kernel moves the data itself (copy_file_range:
// no copy through user memory). Quiet machine, 1 GiB, 8 alternating runs:
// with 100 MiB pieces the kernel took 0.29-0.39 s against 0.36-0.38 s for
// the buffer, with 4 and 16 MiB pieces it was ahead too, but with
// 1457664-byte pieces it lost (0.39-0.46 s against 0.38-0.42 s).
inline constexpr std::int64_t KernelCopyFrom = std::int64_t{4} << 20;

// The way that copies `count` bytes fastest.
constexpr TCopyWay CopyWayFor(std::int64_t count) {
  return count >= KernelCopyFrom ? TCopyWay::Kernel : TCopyWay::Buffer;
}

// Told of the bytes copied so far, now and then during a long copy.
using TCopied = std::function<void(std::int64_t bytes)>;

// Copies exactly `count` bytes from the current position of `from` to the
// end of `to`. Throws TFileError naming the file that failed: a read error
// of the source, a write error of the new file, or a source that ends early.
void CopyData(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer, TCopyWay way,
              const TCopied& copied = {});

}  // namespace tavrin::os
