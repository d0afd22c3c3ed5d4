#include "recovery/RecoveryDuringCopy.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "recovery/Galois16.h"
#include "recovery/MulAdd.h"
#include "recovery/RecoveryPass.h"

namespace tavrin::recovery {

namespace {

// The range of a slice that one lock guards: small beside a slice, so that
// two threads rarely wait for each other, large beside a chunk's overhead.
constexpr std::int64_t kStripe = std::int64_t{64} << 10;

// Zero padding, fed in steps of this size.
constexpr std::size_t kZerosSize = std::size_t{64} << 10;

template <typename TSink>
void FeedZeros(TSink& sink, std::int64_t count) {
  static const std::vector<unsigned char> zeros(kZerosSize, 0);
  while (count > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::int64_t>(count, kZerosSize));
    sink.Update(zeros.data(), step);
    count -= static_cast<std::int64_t>(step);
  }
}

}  // namespace

bool TRecoveryDuringCopy::Fits(const TRecoveryLayout& layout) {
  return layout.SliceSize > 0 && layout.RecoverySlices <= kRecoveryMemory / layout.SliceSize;
}

TRecoveryDuringCopy::TRecoveryDuringCopy(const std::vector<TSetPiece>& pieces, const TRecoveryLayout& layout)
    : FSet(pieces, layout.SliceSize), FRecoverySlices(static_cast<std::uint32_t>(layout.RecoverySlices)) {
  if (!Fits(layout)) throw std::length_error("recovery slices beyond the recovery memory");
  FRecovery.assign(static_cast<std::size_t>(layout.RecoverySlices * layout.SliceSize), 0);
  FPieces.resize(pieces.size());
  FHashes.resize(pieces.size());
  for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
    FHashes[piece].Slices.resize(static_cast<std::size_t>(FSet.SliceCountOf(piece)));
  }
  FSliceMd5.resize(FSet.Slices().size());
  FStripes = std::make_unique<std::mutex[]>(static_cast<std::size_t>(layout.SliceSize / kStripe + 1));
}

std::size_t TRecoveryDuringCopy::Lanes() const { return Md5KernelLanes(ChosenMd5Kernel()); }

bool TRecoveryDuringCopy::Complete() const {
  for (std::size_t piece = 0; piece < FPieces.size(); ++piece) {
    if (FPieces[piece].Done != FSet.Pieces()[piece].Length) return false;
  }
  return true;
}

TMd5Stream& TRecoveryDuringCopy::SliceMd5(const TSegment& segment) {
  return FSliceMd5[FSet.FirstSliceOf(segment.Piece) + static_cast<std::size_t>(segment.SliceInPiece)];
}

// Bytes of data in a slice of a piece (the last one may be short).
std::int64_t TRecoveryDuringCopy::SliceLength(std::size_t piece, std::int64_t sliceInPiece) const {
  return std::min(FSet.SliceSize(), FSet.Pieces()[piece].Length - sliceInPiece * FSet.SliceSize());
}

void TRecoveryDuringCopy::Take(std::span<const TPartBytes> chunks) {
  // Each chunk cut where a slice ends.
  std::vector<TSegment> segments;
  for (const TPartBytes& chunk : chunks) {
    const auto piece = static_cast<std::size_t>(chunk.Part);
    if (chunk.Part < 0 || piece >= FPieces.size()) {
      throw std::logic_error("recovery: no piece " + std::to_string(chunk.Part));
    }
    TPieceState& state = FPieces[piece];
    const std::int64_t size = static_cast<std::int64_t>(chunk.Size);
    // In order, within the piece, on multiples of 4 but for its last bytes:
    // the multiply takes 16-bit words.
    if (chunk.Offset != state.Done || size > FSet.Pieces()[piece].Length - state.Done ||
        (chunk.Offset + size < FSet.Pieces()[piece].Length && size % 4 != 0)) {
      throw std::logic_error("recovery: bytes out of order for piece " + std::to_string(chunk.Part));
    }
    for (std::int64_t at = 0; at < size;) {
      const std::int64_t offset = chunk.Offset + at;
      const std::int64_t slice = offset / FSet.SliceSize();
      const std::int64_t within = offset % FSet.SliceSize();
      const std::int64_t step = std::min(size - at, SliceLength(piece, slice) - within);
      segments.push_back({piece, slice, within, chunk.Data + at, static_cast<std::size_t>(step)});
      at += step;
    }
  }
  HashSegments(chunks, segments);
  Multiply(segments);
}

// The MD5s of every stream the chunks feed, in one pass through the lanes,
// then each slice's CRC-32; the slices and pieces that end here are closed.
void TRecoveryDuringCopy::HashSegments(std::span<const TPartBytes> chunks, const std::vector<TSegment>& segments) {
  std::vector<TMd5Feed> feeds;
  for (const TPartBytes& chunk : chunks) {
    TPieceState& state = FPieces[static_cast<std::size_t>(chunk.Part)];
    feeds.push_back({&state.File, chunk.Data, chunk.Size});
    if (chunk.Offset < static_cast<std::int64_t>(kFileIdHeadSize)) {
      const std::int64_t head = std::min<std::int64_t>(static_cast<std::int64_t>(chunk.Size),
                                                       static_cast<std::int64_t>(kFileIdHeadSize) - chunk.Offset);
      feeds.push_back({&state.Head, chunk.Data, static_cast<std::size_t>(head)});
    }
  }
  for (const TSegment& segment : segments) {
    if (FSet.SliceCountOf(segment.Piece) > 1) {
      feeds.push_back({&SliceMd5(segment), segment.Data, segment.Size});
    }
  }
  HashMd5Streams(feeds);
  for (const TSegment& segment : segments) {
    TPieceState& state = FPieces[segment.Piece];
    if (segment.SliceOffset == 0) state.SliceCrc = TCrc32();
    state.SliceCrc.Update(segment.Data, segment.Size);
    state.Done += static_cast<std::int64_t>(segment.Size);
    const std::int64_t end = segment.SliceOffset + static_cast<std::int64_t>(segment.Size);
    if (end == SliceLength(segment.Piece, segment.SliceInPiece)) EndSlice(segment);
  }
}

// A slice's sums, zero padding included; at the piece's end, its own.
void TRecoveryDuringCopy::EndSlice(const TSegment& segment) {
  TPieceState& state = FPieces[segment.Piece];
  TPieceHashes& hashes = FHashes[segment.Piece];
  const std::int64_t padding = FSet.SliceSize() - SliceLength(segment.Piece, segment.SliceInPiece);
  TSliceChecksum& sums = hashes.Slices[static_cast<std::size_t>(segment.SliceInPiece)];
  FeedZeros(state.SliceCrc, padding);
  sums.Crc32 = state.SliceCrc.Value();
  if (FSet.SliceCountOf(segment.Piece) > 1) {
    TMd5Stream& slice = SliceMd5(segment);
    FeedZeros(slice, padding);
    sums.Md5 = slice.Final();
  } else {
    // The piece is this one slice: its stream so far, padded.
    TMd5Stream padded = state.File;
    FeedZeros(padded, padding);
    sums.Md5 = padded.Final();
  }
  if (state.Done == FSet.Pieces()[segment.Piece].Length) {
    hashes.FileMd5 = state.File.Final();
    hashes.HeadMd5 = state.Head.Final();
  }
}

// Each segment times its slice's constant to the power e, added into
// recovery slice e at the segment's offset within its slice. Segments at the
// same offset and of the same length go together: each recovery slice's
// range is read and written once for all of them, under its locks.
void TRecoveryDuringCopy::Multiply(std::vector<TSegment>& segments) {
  std::sort(segments.begin(), segments.end(), [](const TSegment& a, const TSegment& b) {
    return a.SliceOffset != b.SliceOffset ? a.SliceOffset < b.SliceOffset : a.Size < b.Size;
  });
  const auto sliceSize = static_cast<std::size_t>(FSet.SliceSize());
  std::vector<TGf16> constants;
  std::vector<TGf16> factors;
  for (std::size_t first = 0; first < segments.size();) {
    std::size_t end = first + 1;
    while (end < segments.size() && segments[end].SliceOffset == segments[first].SliceOffset &&
           segments[end].Size == segments[first].Size) {
      ++end;
    }
    const std::int64_t offset = segments[first].SliceOffset;
    // Odd only at a piece's end, where a zero follows and the slice has room.
    const std::size_t even = (segments[first].Size + 1) & ~std::size_t{1};
    constants.clear();
    for (std::size_t i = first; i < end; ++i) {
      const TSegment& s = segments[i];
      const std::size_t slice = FSet.FirstSliceOf(s.Piece) + static_cast<std::size_t>(s.SliceInPiece);
      constants.push_back(FSet.Slices()[slice].Constant);
    }
    factors.assign(end - first, 1);  // constant^0
    const auto lowStripe = static_cast<std::size_t>(offset / kStripe);
    const auto highStripe = static_cast<std::size_t>((offset + static_cast<std::int64_t>(even) - 1) / kStripe);
    for (std::size_t stripe = lowStripe; stripe <= highStripe; ++stripe) FStripes[stripe].lock();
    for (std::uint32_t e = 0; e < FRecoverySlices; ++e) {
      unsigned char* target = FRecovery.data() + e * sliceSize + static_cast<std::size_t>(offset);
      for (std::size_t i = first; i < end; ++i) {
        MulAdd(target, segments[i].Data, even, factors[i - first]);
        factors[i - first] = GfMultiply(factors[i - first], constants[i - first]);
      }
    }
    for (std::size_t stripe = lowStripe; stripe <= highStripe; ++stripe) FStripes[stripe].unlock();
    first = end;
  }
}

}  // namespace tavrin::recovery
