/*
 * Lays out a recovery set from its pieces. The constructor derives each piece's file ID, sorts the
 * pieces by ID, hashes the resulting main body into the set ID and cuts every piece into slices
 * numbered across the set in that sorted order. CriticalPackets later turns per-piece hashes,
 * indexed like the pieces, into the main, file description and slice checksum packets, and
 * CriticalPacketsSize predicts their total size without hashing.
 */
#include "recovery/Par2Set.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace tavrin::recovery {

TPar2Set::TPar2Set(std::vector<TSetPiece> pieces, std::int64_t sliceSize)
    : FPieces(std::move(pieces)), FSliceSize(sliceSize) {
  if (FPieces.empty()) throw std::invalid_argument("a recovery set needs a piece");
  if (sliceSize <= 0 || sliceSize % 4 != 0) throw std::invalid_argument("slice size not a multiple of 4");
  for (const TSetPiece& piece : FPieces) FFileIds.push_back(FileIdOf(piece.HeadMd5, piece.Length, piece.Name));
  FOrder.resize(FPieces.size());
  std::iota(FOrder.begin(), FOrder.end(), std::size_t{0});
  // FOrder holds piece indices in FileIdLess order; FPieces keeps the caller's order, which is
  // also how hashes passed in later are indexed.
  std::sort(FOrder.begin(), FOrder.end(),
            [this](std::size_t a, std::size_t b) { return FileIdLess(FFileIds[a], FFileIds[b]); });
  TMainPacket main;
  main.SliceSize = static_cast<std::uint64_t>(sliceSize);
  for (std::size_t piece : FOrder) main.RecoveryFileIds.push_back(FFileIds[piece]);
  FSetId = RecoverySetIdOf(main);

  FFirstSlice.resize(FPieces.size());
  std::uint32_t index = 0;
  for (std::size_t piece : FOrder) {
    // A piece of length 0 gets no slices, yet its first-slice index is still set, to the position
    // of the next slice.
    FFirstSlice[piece] = FSlices.size();
    const TSetPiece& p = FPieces[piece];
    // Example: length 10 and slice size 4 give slices at 0, 4 and 8 of 4, 4 and 2 bytes; index
    // keeps counting into the next sorted piece.
    for (std::int64_t at = 0; at < p.Length; at += sliceSize, ++index) {
      if (index >= kMaxInputSlices) throw std::invalid_argument("more than 32768 input slices");
      FSlices.push_back({piece, p.Offset + at, std::min(sliceSize, p.Length - at), InputSliceConstant(index)});
    }
  }
}

std::int64_t TPar2Set::SliceCountOf(std::size_t piece) const {
  return (FPieces[piece].Length + FSliceSize - 1) / FSliceSize;
}

std::vector<unsigned char> TPar2Set::CriticalPackets(const std::vector<TPieceHashes>& hashes) const {
  if (hashes.size() != FPieces.size()) throw std::invalid_argument("hashes for another set");
  TMainPacket main;
  main.SliceSize = static_cast<std::uint64_t>(FSliceSize);
  // Built exactly as in the constructor, so this main body hashes to FSetId.
  for (std::size_t piece : FOrder) main.RecoveryFileIds.push_back(FFileIds[piece]);
  std::vector<unsigned char> bytes = MakePacket(FSetId, kMainPacketType, MainBody(main));
  const auto append = [&bytes](const std::vector<unsigned char>& packet) {
    bytes.insert(bytes.end(), packet.begin(), packet.end());
  };
  for (std::size_t piece : FOrder) {
    const TSetPiece& p = FPieces[piece];
    const TPieceHashes& h = hashes[piece];
    // A changed head would change the file ID, and with it the set ID.
    if (h.HeadMd5 != p.HeadMd5) throw std::invalid_argument("the head of " + p.Name + " changed");
    if (static_cast<std::int64_t>(h.Slices.size()) != SliceCountOf(piece)) {
      throw std::invalid_argument("slice checksums missing for " + p.Name);
    }
    append(MakePacket(FSetId, kFileDescriptionPacketType,
                      FileDescriptionBody({FFileIds[piece], h.FileMd5, h.HeadMd5,
                                           static_cast<std::uint64_t>(p.Length), p.Name})));
    append(MakePacket(FSetId, kSliceChecksumPacketType, SliceChecksumBody({FFileIds[piece], h.Slices})));
  }
  return bytes;
}

std::int64_t TPar2Set::CriticalPacketsSize() const {
  const auto header = static_cast<std::int64_t>(kPacketHeaderSize);
  // Must match what CriticalPackets writes: main 12 + 16 per file, description 56 + name rounded
  // up to 4 (a 5-byte name takes 8), checksums 16 + 20 per slice, each plus a 64-byte header.
  std::int64_t size = header + 12 + 16 * static_cast<std::int64_t>(FPieces.size());
  for (std::size_t piece = 0; piece < FPieces.size(); ++piece) {
    size += header + 56 + (static_cast<std::int64_t>(FPieces[piece].Name.size()) + 3) / 4 * 4;
    size += header + 16 + 20 * SliceCountOf(piece);
  }
  return size;
}

std::vector<unsigned char> TPar2Set::CreatorPacket() const {
  return MakePacket(FSetId, kCreatorPacketType, CreatorBody(kCreatorName));
}

}  // namespace tavrin::recovery
