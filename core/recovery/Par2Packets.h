#pragma once
// The packets of PAR2 2.0 files, written and read by the same code.
//
// Every packet is a 64-byte header and a body, all integers little-endian,
// every length a multiple of 4:
//   header: magic "PAR2\0PKT" | length (u64, header included) |
//           MD5 of the bytes from the set ID to the packet's end |
//           recovery set ID (16) | type (16)
// Bodies:
//   main:        slice size (u64) | count of recovered files (u32) |
//                their file IDs, sorted (FileIdLess) | IDs of other files
//   file desc.:  file ID | MD5 of the file | MD5 of its first 16 KiB |
//                length (u64) | name, zero-padded to a multiple of 4
//   IFSC:        file ID | per slice: MD5 (16) and CRC-32 (u32) of the
//                slice, the last one zero-padded to the slice size
//   recovery:    exponent (u32) | recovery data (one slice)
//   creator:     the client's name, zero-padded to a multiple of 4
// File ID = MD5(MD5 of first 16 KiB | length u64 | name unpadded);
// recovery set ID = MD5(main packet body).
//
// Pure functions over bytes, no files. Thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hashing/Hashes.h"

namespace tavrin::recovery {

using TPar2Hash = TMd5Digest;
using TPacketType = std::array<unsigned char, 16>;

inline constexpr std::size_t kPacketHeaderSize = 64;
// The head of a file whose MD5 goes into its file ID.
inline constexpr std::uint64_t kFileIdHeadSize = 16384;
// Offset of the exponent in a recovery slice packet, and of its data.
inline constexpr std::size_t kRecoveryDataOffset = kPacketHeaderSize + 4;

extern const std::array<unsigned char, 8> kPacketMagic;
extern const TPacketType kMainPacketType;             // "PAR 2.0\0Main\0\0\0\0"
extern const TPacketType kFileDescriptionPacketType;  // "PAR 2.0\0FileDesc"
extern const TPacketType kSliceChecksumPacketType;    // "PAR 2.0\0IFSC\0\0\0\0"
extern const TPacketType kRecoverySlicePacketType;    // "PAR 2.0\0RecvSlic"
extern const TPacketType kCreatorPacketType;          // "PAR 2.0\0Creator\0"

struct TMainPacket {
  std::uint64_t SliceSize = 0;
  std::vector<TPar2Hash> RecoveryFileIds;  // in the order of the input slices' constants
  std::vector<TPar2Hash> OtherFileIds;
};

struct TFileDescriptionPacket {
  TPar2Hash FileId{};
  TPar2Hash FileMd5{};
  TPar2Hash HeadMd5{};  // of the first 16 KiB (the whole file when shorter)
  std::uint64_t Length = 0;
  std::string Name;  // bytes as stored (we write UTF-8), without the padding zeros
};

struct TSliceChecksum {
  TPar2Hash Md5{};
  std::uint32_t Crc32 = 0;
  bool operator==(const TSliceChecksum&) const = default;
};

struct TSliceChecksumPacket {
  TPar2Hash FileId{};
  std::vector<TSliceChecksum> Slices;
};

// par2cmdline's order of file IDs: as 128-bit little-endian numbers (byte
// 15 the most significant). The main packet lists them so, and the input
// slices take their constants in that order.
bool FileIdLess(const TPar2Hash& a, const TPar2Hash& b);

TPar2Hash FileIdOf(const TPar2Hash& headMd5, std::uint64_t length, std::string_view name);

// Bodies, without the header.
std::vector<unsigned char> MainBody(const TMainPacket& packet);
std::vector<unsigned char> FileDescriptionBody(const TFileDescriptionPacket& packet);
std::vector<unsigned char> SliceChecksumBody(const TSliceChecksumPacket& packet);
std::vector<unsigned char> CreatorBody(std::string_view client);

TPar2Hash RecoverySetIdOf(const TMainPacket& packet);

// A whole packet: the header (with its MD5) and the body. `body`'s size
// must be a multiple of 4.
std::vector<unsigned char> MakePacket(const TPar2Hash& setId, const TPacketType& type,
                                      std::span<const unsigned char> body);

// A recovery slice packet's first kRecoveryDataOffset bytes; the slice's
// data follows them. Its MD5 needs the data: PacketHashOfRecoverySlice.
std::array<unsigned char, kRecoveryDataOffset> RecoverySlicePacketHead(const TPar2Hash& setId,
                                                                       std::uint32_t exponent,
                                                                       std::span<const unsigned char> data);

// Reading. A packet found in a buffer: its type, set ID and body, after its
// magic, length and MD5 were checked.
struct TPacketView {
  TPacketType Type{};
  TPar2Hash SetId{};
  std::span<const unsigned char> Body;
  std::uint64_t Length = 0;  // header included
};
// The packet at the start of `bytes`, or nothing when the bytes there are
// not a whole, intact packet (wrong magic, bad length, MD5 mismatch, cut
// short).
std::optional<TPacketView> ReadPacket(std::span<const unsigned char> bytes);
// Only the header's fields (magic and length checked, not the MD5): for a
// reader that streams a large recovery packet and hashes it on the way.
struct TPacketHeader {
  std::uint64_t Length = 0;
  TPar2Hash PacketMd5{};
  TPar2Hash SetId{};
  TPacketType Type{};
};
std::optional<TPacketHeader> ReadPacketHeader(std::span<const unsigned char> bytes);

// Body readers: nothing when the body is malformed (a file description
// whose name holds a zero byte before its padding included).
std::optional<TMainPacket> ParseMainBody(std::span<const unsigned char> body);
std::optional<TFileDescriptionPacket> ParseFileDescriptionBody(std::span<const unsigned char> body);
std::optional<TSliceChecksumPacket> ParseSliceChecksumBody(std::span<const unsigned char> body);
// The exponent of a recovery slice body; its data follow the first 4 bytes.
std::optional<std::uint32_t> ParseRecoverySliceExponent(std::span<const unsigned char> body);

}  // namespace tavrin::recovery
