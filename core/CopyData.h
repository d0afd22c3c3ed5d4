#pragma once
// Copying a byte count from one open file to another, through one buffer
// that a worker allocates once and uses for every piece or source.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavrin::fileio {

class TFile;

// 512 KiB, measured: a larger buffer no longer stays in a core's own cache
// (AMD EPYC virtual machines here), and every copy through it slows down
// sharply when other programs run. Splitting 1 GiB into 1457664-byte pieces, warm cache, medians
// of 7 interleaved runs on a busy machine: 256 KiB 1.43 s, 512 KiB 1.19 s,
// 1 MiB 2.58 s, GNU split 1.71 s. The kernel's copy_file_range was no faster
// than this loop (split 1.28-1.52 s against 1.20-1.27 s; join 0.56-0.70 s
// against 0.40-0.64 s), so the loop is the only way used.
inline constexpr std::size_t CopyBufferSize = std::size_t{512} << 10;

class TCopyBuffer {
public:
  TCopyBuffer() : FData(std::make_unique_for_overwrite<char[]>(CopyBufferSize)) {}
  char* Data() noexcept { return FData.get(); }
  std::size_t Size() const noexcept { return CopyBufferSize; }

private:
  std::unique_ptr<char[]> FData;
};

// Copies exactly `count` bytes from the current position of `from` to the
// current position of `to`. Short writes are resumed and interrupted calls
// retried. Throws TFileError when a read or write fails, or when `from` ends
// before `count` bytes (the text names the file and the reason).
void CopyData(const TFile& from, const TFile& to, std::int64_t count, TCopyBuffer& buffer);

}  // namespace tavrin::fileio
