#pragma once
// The recovery stage during a split's copy, where every recovery slice fits
// in memory at once (Fits): the checksum stage's threads hand it each
// piece's bytes as read back from the piece (hashing/PartBytesSink.h). It
// takes the PAR2 hashes (each piece's MD5, its first 16 KiB's, each
// slice's MD5 and CRC-32, a short slice padded with zeros) and adds the
// bytes, each multiplied by its slice's constant to the power of the
// exponent, into every recovery slice. The source is then read once, by the
// copy, and the recovery data is that of the bytes the pieces hold.
//
// The MD5s of the pieces of one call share the vector lanes (Md5Streams.h):
// each piece's own stream, its head's, and where the piece has several
// slices the slice's, all fed from the same bytes at once. A piece that is
// one slice gets that slice's MD5 from a copy of the piece's stream fed the
// padding. The chunks of one call that lie at the same offset of their
// slices are added into each recovery slice's range together, which then
// goes through the cache once for all of them.
//
// Thread rules: Take as IPartBytesSink says; two threads adding into the
// same range of the recovery slices take turns by a lock on that range.
// Hashes and Recovery once no Take runs any more (the stage has finished).
//
// Memory: the recovery slices (at most kRecoveryMemory) and about 100
// bytes a slice.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "hashing/Md5Streams.h"
#include "hashing/PartBytesSink.h"
#include "recovery/Par2Set.h"
#include "recovery/RecoveryPlan.h"

namespace tavrin::recovery {

class TRecoveryDuringCopy : public IPartBytesSink {
public:
  // Whether every recovery slice of `layout` fits in kRecoveryMemory: the
  // recovery stage can then run during the copy.
  static bool Fits(const TRecoveryLayout& layout);

  // For the pieces (names, ranges, heads) of a set of `layout`. Throws
  // std::invalid_argument as TPar2Set does, std::length_error when the
  // recovery slices don't fit.
  TRecoveryDuringCopy(const std::vector<TSetPiece>& pieces, const TRecoveryLayout& layout);

  std::size_t Lanes() const override;
  // Chunks of pieces by index, each piece's in order from its start, each
  // but a piece's last a multiple of 4 bytes long. Throws std::logic_error
  // for other chunks.
  void Take(std::span<const TPartBytes> chunks) override;

  // Whether every piece has had all its bytes.
  bool Complete() const;
  // By piece index, once Complete(); the head MD5 is that of the bytes
  // taken (TPar2Set::CriticalPackets compares it with the set's).
  const std::vector<TPieceHashes>& Hashes() const { return FHashes; }
  // Recovery slice e at e x SliceSize, once Complete().
  const unsigned char* Recovery() const { return FRecovery.data(); }

private:
  // One piece's hashing so far.
  struct TPieceState {
    std::int64_t Done = 0;
    TMd5Stream File;
    TMd5Stream Head;
    TCrc32 SliceCrc;
  };
  // The bytes of a chunk within one slice.
  struct TSegment {
    std::size_t Piece;
    std::int64_t SliceInPiece;
    std::int64_t SliceOffset;
    const unsigned char* Data;
    std::size_t Size;
  };
  void HashSegments(std::span<const TPartBytes> chunks, const std::vector<TSegment>& segments);
  void EndSlice(const TSegment& segment);
  TMd5Stream& SliceMd5(const TSegment& segment);
  void Multiply(std::vector<TSegment>& segments);
  std::int64_t SliceLength(std::size_t piece, std::int64_t sliceInPiece) const;

  TPar2Set FSet;
  std::uint32_t FRecoverySlices = 0;
  std::vector<unsigned char> FRecovery;
  std::vector<TPieceState> FPieces;
  std::vector<TPieceHashes> FHashes;
  // By input slice, for pieces of several slices: a chunk across a slice's
  // end feeds distinct streams.
  std::vector<TMd5Stream> FSliceMd5;
  std::unique_ptr<std::mutex[]> FStripes;  // one per kStripe bytes of a slice
};

}  // namespace tavrin::recovery
