#pragma once
// A split's pieces seen as a PAR2 recovery set: each piece is a source file
// of the set, named by its bare name (UTF-8), cut into slices of one size.
// The set knows each piece's file ID (from the MD5 of its first 16 KiB, its
// length and its name, all known before the copy), the order of the file IDs
// in the main packet (FileIdLess), and so the constant of every input slice;
// with the pieces' hashes it writes the critical packets.
//
// No files, no threads: thread-safe once built.

#include <cstdint>
#include <string>
#include <vector>

#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"

namespace tavrin::recovery {

struct TSetPiece {
  std::string Name;         // bare name as stored in the file description
  std::int64_t Offset = 0;  // in the source
  std::int64_t Length = 0;
  TPar2Hash HeadMd5{};      // of the first min(16 KiB, Length) bytes
};

// What hashing a piece's bytes gives.
struct TPieceHashes {
  TPar2Hash FileMd5{};
  TPar2Hash HeadMd5{};
  std::vector<TSliceChecksum> Slices;  // the last one of the zero-padded slice
};

// One input slice, in the order of the constants.
struct TInputSlice {
  std::size_t Piece = 0;          // index into the pieces
  std::int64_t SourceOffset = 0;  // of the slice's first byte in the source
  std::int64_t Length = 0;        // bytes of data; the rest up to the slice size is zero
  TGf16 Constant = 0;
};

// par2cmdline's creator text is "Created by par2cmdline version ..."; ours
// names the program.
inline constexpr std::string_view kCreatorName = "Created by Tavrin";

class TPar2Set {
public:
  // Throws std::invalid_argument for no pieces, a slice size that is not a
  // positive multiple of 4, or more than 32768 input slices.
  TPar2Set(std::vector<TSetPiece> pieces, std::int64_t sliceSize);

  const std::vector<TSetPiece>& Pieces() const { return FPieces; }
  std::int64_t SliceSize() const { return FSliceSize; }
  const TPar2Hash& FileId(std::size_t piece) const { return FFileIds[piece]; }
  // Piece indices in the main packet's order.
  const std::vector<std::size_t>& Order() const { return FOrder; }
  const TPar2Hash& SetId() const { return FSetId; }
  // Every input slice, in the order of their constants.
  const std::vector<TInputSlice>& Slices() const { return FSlices; }
  // Index into Slices() of the first slice of `piece`.
  std::size_t FirstSliceOf(std::size_t piece) const { return FFirstSlice[piece]; }
  std::int64_t SliceCountOf(std::size_t piece) const;

  // Main, then each file's description and slice checksums in main-packet
  // order. `hashes` by piece index. Throws std::invalid_argument when a
  // piece's head MD5 differs from the one its file ID was made from.
  std::vector<unsigned char> CriticalPackets(const std::vector<TPieceHashes>& hashes) const;
  std::vector<unsigned char> CreatorPacket() const;
  // The size CriticalPackets will have (known before the hashes).
  std::int64_t CriticalPacketsSize() const;

private:
  std::vector<TSetPiece> FPieces;
  std::int64_t FSliceSize = 0;
  std::vector<TPar2Hash> FFileIds;
  std::vector<std::size_t> FOrder;
  TPar2Hash FSetId{};
  std::vector<TInputSlice> FSlices;
  std::vector<std::size_t> FFirstSlice;
};

}  // namespace tavrin::recovery
