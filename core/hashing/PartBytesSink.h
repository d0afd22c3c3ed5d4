#pragma once
// A second reader of what a copy wrote, beside the checksum stage's sums:
// the stage reads each part's bytes back from the file they were written to
// and hands them over in order, a chunk at a time, on its own threads. The
// recovery stage of a split is one (recovery/RecoveryDuringCopy.h): the
// source is then read once, and what it hashes is what the pieces hold.
//
// Independent parts go together: one call brings the next chunk of up to
// Lanes() distinct parts, so that their hashes can share a core's vector
// lanes (hashing/Md5Streams.h).
//
// Thread rules: Take is called by the stage's threads, several at once, but
// never for one part on two threads at a time; the chunks of one part come
// in order, each call after the one before has returned.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrin {

// The next bytes of one part, at `Offset` from its start. Chunks start and
// end at multiples of 4 bytes from the part's start, but for the part's
// last; the 4 bytes past Data + Size are readable and zero (a multiply by
// 16-bit words may round an odd last length up).
struct TPartBytes {
  std::int64_t Part = 0;
  std::int64_t Offset = 0;
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
};

class IPartBytesSink {
public:
  virtual ~IPartBytesSink() = default;
  // The parts one Take is worth waiting for at most (its vector lanes).
  virtual std::size_t Lanes() const = 0;
  // The next chunk of each of the distinct parts of `chunks`. May throw: the
  // stage then fails as for a read error.
  virtual void Take(std::span<const TPartBytes> chunks) = 0;
};

}  // namespace tavrin
