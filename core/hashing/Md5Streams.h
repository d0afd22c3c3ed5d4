#pragma once
// MD5 of many independent streams at once (multi-buffer hashing).
//
// One stream's MD5 is a chain: each 64-byte block needs the state the block
// before it left, so a single stream keeps a core's vector units idle.
// Streams that have nothing to do with each other (the pieces of a split, a
// piece and its slices) can share them: each SIMD lane takes one stream, and
// 8 (AVX2) or 16 (AVX-512) blocks of 8 or 16 streams go through the 64 steps
// together. A portable version takes the streams one after the other.
//
// A stream's state is a plain value (TMd5Stream): it can be copied (the hash
// of a prefix and of the whole from one pass), fed block by block from any
// thread that holds it, and finished alone. HashMd5Streams takes a batch of
// feeds, each the next bytes of one stream, and keeps the lanes full: a
// stream that runs out gives its lane to the next one waiting, and the last
// stream left goes on without the lanes, where one lane alone is slower than
// plain code.
//
// Thread-safe: no state besides the read-only choice of kernel; distinct
// threads may hash distinct streams at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hashing/Hashes.h"

namespace tavrin {

class TMd5Stream {
public:
  // The next bytes of this stream alone (portable code).
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given since construction or the last Final();
  // the stream then starts again from nothing.
  TMd5Digest Final();
  // Bytes given since construction or the last Final().
  std::uint64_t Length() const { return FLength; }

private:
  friend struct TMd5StreamAccess;
  std::array<std::uint32_t, 4> FWords{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  std::uint64_t FLength = 0;
  // The first FLength % 64 bytes of a block not yet complete.
  std::array<unsigned char, 64> FPending{};
};

// The next `Size` bytes of `Stream`.
struct TMd5Feed {
  TMd5Stream* Stream = nullptr;
  const void* Data = nullptr;
  std::size_t Size = 0;
};

enum class TMd5Kernel { Portable, Avx2, Avx512 };
inline constexpr TMd5Kernel kMd5Kernels[] = {TMd5Kernel::Portable, TMd5Kernel::Avx2, TMd5Kernel::Avx512};

// Whether this build and this processor (and its system) can run `kernel`.
bool Md5KernelAvailable(TMd5Kernel kernel);
// The kernel HashMd5Streams uses: the widest available.
TMd5Kernel ChosenMd5Kernel();
// "portable", "avx2" or "avx512", for benchmark reports.
std::string_view Md5KernelName(TMd5Kernel kernel);
// Streams hashed side by side: 1, 8 or 16.
std::size_t Md5KernelLanes(TMd5Kernel kernel);

// Feeds each stream its bytes, as TMd5Stream::Update would one after the
// other. The streams must be distinct; their bytes may be the same (a piece
// and its slice).
void HashMd5Streams(std::span<const TMd5Feed> feeds);
// The same with a named kernel, which must be available.
void HashMd5StreamsUsing(TMd5Kernel kernel, std::span<const TMd5Feed> feeds);

}  // namespace tavrin
