/*
 * Encodes and decodes PAR2 packets as byte vectors. The Put helpers append little-endian integers,
 * hashes and zero-padded text to a body. MakePacket wraps a body in the 64-byte header and fills
 * in its MD5 last, and RecoverySlicePacketHead builds the same header for a slice whose data stays
 * elsewhere. On the read side, ReadPacketHeader checks magic and length, ReadPacket adds the
 * bounds and MD5 checks and returns a span into the caller's buffer, and the Parse functions
 * decode bodies with the Get helpers, returning nullopt for any size or content that does not fit
 * the layout.
 */
#include "recovery/Par2Packets.h"

#include <algorithm>
#include <cstring>

namespace tavrin::recovery {

namespace {

// The literal's 17th char is its terminator; only the first 16 bytes, embedded zeros included,
// make up the type.
TPacketType TypeOf(const char (&text)[17]) {
  TPacketType type{};
  std::memcpy(type.data(), text, 16);
  return type;
}

// Least significant byte first: 0x01020304 appends 04 03 02 01; PutU64 does the same over 8 bytes.
void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutU64(std::vector<unsigned char>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutHash(std::vector<unsigned char>& out, const TPar2Hash& hash) { out.insert(out.end(), hash.begin(), hash.end()); }

// Pads the whole vector, not the text alone, to a multiple of 4; the text ends up padded right
// only because each body writes it after a prefix whose size is a multiple of 4 (56 bytes in a
// file description, none in a creator body).
void PutPaddedText(std::vector<unsigned char>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

// Inverse of PutU32: folds from byte 3 down, so bytes 04 03 02 01 give 0x01020304; p must have 4
// readable bytes.
std::uint32_t GetU32(const unsigned char* p) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint64_t GetU64(const unsigned char* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

TPar2Hash GetHash(const unsigned char* p) {
  TPar2Hash hash;
  std::memcpy(hash.data(), p, hash.size());
  return hash;
}

// A text field padded with zero bytes: the text ends at the first zero.
// A name zero-padded to a multiple of 4: the trailing zeros are padding.
// A zero followed by any other byte is no padding, and the name no name:
// nullopt (read up to the zero, "s.001\0evil" would be another file).
std::optional<std::string> GetPaddedName(std::span<const unsigned char> bytes) {
  std::size_t size = bytes.size();
  while (size > 0 && bytes[size - 1] == 0) --size;
  // Example: "ab\0\0" trims to size 2 and is kept; "a\0b\0" trims to size 3, finds the zero at
  // index 1 and is refused. Bytes that are all zero give an empty string, which the caller
  // rejects.
  if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), 0) !=
      bytes.begin() + static_cast<std::ptrdiff_t>(size))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

}  // namespace

const std::array<unsigned char, 8> kPacketMagic{'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
const TPacketType kMainPacketType = TypeOf("PAR 2.0\0Main\0\0\0\0");
const TPacketType kFileDescriptionPacketType = TypeOf("PAR 2.0\0FileDesc");
const TPacketType kSliceChecksumPacketType = TypeOf("PAR 2.0\0IFSC\0\0\0\0");
const TPacketType kRecoverySlicePacketType = TypeOf("PAR 2.0\0RecvSlic");
const TPacketType kCreatorPacketType = TypeOf("PAR 2.0\0Creator\0");

// Walks from byte 15 down, so the highest differing byte decides: an ID whose byte 15 is 0x01
// sorts before one whose byte 15 is 0x02, whatever their lower bytes. Equal IDs give false, as a
// strict weak order requires.
bool FileIdLess(const TPar2Hash& a, const TPar2Hash& b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// The name goes in unpadded, so the ID does not depend on the padding FileDescriptionBody adds.
TPar2Hash FileIdOf(const TPar2Hash& headMd5, std::uint64_t length, std::string_view name) {
  std::vector<unsigned char> bytes;
  PutHash(bytes, headMd5);
  PutU64(bytes, length);
  bytes.insert(bytes.end(), name.begin(), name.end());
  return Md5Of(bytes.data(), bytes.size());
}

// The u32 counts only RecoveryFileIds; OtherFileIds follow uncounted, and ParseMainBody takes
// every ID past that count as an other.
std::vector<unsigned char> MainBody(const TMainPacket& packet) {
  std::vector<unsigned char> body;
  PutU64(body, packet.SliceSize);
  PutU32(body, static_cast<std::uint32_t>(packet.RecoveryFileIds.size()));
  for (const TPar2Hash& id : packet.RecoveryFileIds) PutHash(body, id);
  for (const TPar2Hash& id : packet.OtherFileIds) PutHash(body, id);
  return body;
}

std::vector<unsigned char> FileDescriptionBody(const TFileDescriptionPacket& packet) {
  std::vector<unsigned char> body;
  PutHash(body, packet.FileId);
  PutHash(body, packet.FileMd5);
  PutHash(body, packet.HeadMd5);
  PutU64(body, packet.Length);
  PutPaddedText(body, packet.Name);
  return body;
}

std::vector<unsigned char> SliceChecksumBody(const TSliceChecksumPacket& packet) {
  std::vector<unsigned char> body;
  // 16 bytes of file ID, then 20 per slice (a 16-byte MD5 and a 4-byte CRC).
  body.reserve(16 + 20 * packet.Slices.size());
  PutHash(body, packet.FileId);
  for (const TSliceChecksum& slice : packet.Slices) {
    PutHash(body, slice.Md5);
    PutU32(body, slice.Crc32);
  }
  return body;
}

std::vector<unsigned char> CreatorBody(std::string_view client) {
  std::vector<unsigned char> body;
  PutPaddedText(body, client);
  return body;
}

// Hashes the body alone, with no header, so the set ID is known before any packet that carries it
// is built.
TPar2Hash RecoverySetIdOf(const TMainPacket& packet) {
  const std::vector<unsigned char> body = MainBody(packet);
  return Md5Of(body.data(), body.size());
}

std::vector<unsigned char> MakePacket(const TPar2Hash& setId, const TPacketType& type,
                                      std::span<const unsigned char> body) {
  // The 64 header bytes start zeroed; the MD5 field at offset 16 is filled only after the body is
  // in, since the hash covers byte 32 to the end. Example: a 28-byte main body (one recovered
  // file) gives length 92 and an MD5 over 60 bytes.
  std::vector<unsigned char> packet(kPacketHeaderSize);
  packet.reserve(kPacketHeaderSize + body.size());
  std::memcpy(packet.data(), kPacketMagic.data(), kPacketMagic.size());
  const std::uint64_t length = kPacketHeaderSize + body.size();
  for (int i = 0; i < 8; ++i) packet[8 + i] = static_cast<unsigned char>(length >> (8 * i));
  std::memcpy(packet.data() + 32, setId.data(), 16);
  std::memcpy(packet.data() + 48, type.data(), 16);
  packet.insert(packet.end(), body.begin(), body.end());
  const TPar2Hash hash = Md5Of(packet.data() + 32, packet.size() - 32);
  std::memcpy(packet.data() + 16, hash.data(), 16);
  return packet;
}

std::array<unsigned char, kRecoveryDataOffset> RecoverySlicePacketHead(const TPar2Hash& setId,
                                                                       std::uint32_t exponent,
                                                                       std::span<const unsigned char> data) {
  std::array<unsigned char, kRecoveryDataOffset> head{};
  std::memcpy(head.data(), kPacketMagic.data(), kPacketMagic.size());
  // The length counts the data the caller writes after the head: 68 + 4096 = 4164 for a 4096-byte
  // slice.
  const std::uint64_t length = kRecoveryDataOffset + data.size();
  for (int i = 0; i < 8; ++i) head[8 + i] = static_cast<unsigned char>(length >> (8 * i));
  std::memcpy(head.data() + 32, setId.data(), 16);
  std::memcpy(head.data() + 48, kRecoverySlicePacketType.data(), 16);
  for (int i = 0; i < 4; ++i) head[64 + i] = static_cast<unsigned char>(exponent >> (8 * i));
  // Hashing the head from byte 32 and then the data in one stream gives the whole packet's MD5
  // without copying the slice into a buffer.
  TMd5 md5;
  md5.Update(head.data() + 32, head.size() - 32);
  md5.Update(data.data(), data.size());
  const TPar2Hash hash = md5.Final();
  std::memcpy(head.data() + 16, hash.data(), 16);
  return head;
}

std::optional<TPacketHeader> ReadPacketHeader(std::span<const unsigned char> bytes) {
  if (bytes.size() < kPacketHeaderSize) return std::nullopt;
  if (std::memcmp(bytes.data(), kPacketMagic.data(), kPacketMagic.size()) != 0) return std::nullopt;
  TPacketHeader header;
  header.Length = GetU64(bytes.data() + 8);
  // A length below 64 cannot hold its own header, and one that is not a multiple of 4 breaks the
  // layout; both are refused before any other field is read.
  if (header.Length < kPacketHeaderSize || header.Length % 4 != 0) return std::nullopt;
  header.PacketMd5 = GetHash(bytes.data() + 16);
  header.SetId = GetHash(bytes.data() + 32);
  std::memcpy(header.Type.data(), bytes.data() + 48, 16);
  return header;
}

std::optional<TPacketView> ReadPacket(std::span<const unsigned char> bytes) {
  const std::optional<TPacketHeader> header = ReadPacketHeader(bytes);
  // A length past the buffer means the packet is cut short. Past this check the cast to size_t
  // loses nothing, and length - 32 cannot underflow because Length >= 64.
  if (!header || header->Length > bytes.size()) return std::nullopt;
  const auto length = static_cast<std::size_t>(header->Length);
  if (Md5Of(bytes.data() + 32, length - 32) != header->PacketMd5) return std::nullopt;
  // Body is a view into `bytes`, valid only as long as the caller's buffer.
  return TPacketView{header->Type, header->SetId, bytes.subspan(kPacketHeaderSize, length - kPacketHeaderSize),
                     header->Length};
}

std::optional<TMainPacket> ParseMainBody(std::span<const unsigned char> body) {
  // 12 bytes are the slice size (8) and the count (4); the rest must be whole 16-byte IDs.
  // Example: a 60-byte body holds 3 IDs, and a count of 2 makes the first two recovery IDs and the
  // third an other.
  if (body.size() < 12 || (body.size() - 12) % 16 != 0) return std::nullopt;
  TMainPacket packet;
  packet.SliceSize = GetU64(body.data());
  const std::uint32_t recovered = GetU32(body.data() + 8);
  const std::size_t ids = (body.size() - 12) / 16;
  if (recovered > ids || packet.SliceSize == 0 || packet.SliceSize % 4 != 0) return std::nullopt;
  for (std::size_t i = 0; i < ids; ++i) {
    (i < recovered ? packet.RecoveryFileIds : packet.OtherFileIds).push_back(GetHash(body.data() + 12 + 16 * i));
  }
  return packet;
}

std::optional<TFileDescriptionPacket> ParseFileDescriptionBody(std::span<const unsigned char> body) {
  // 56 bytes are the file ID, file MD5 and head MD5 (16 each) plus the u64 length; the name is
  // whatever follows.
  if (body.size() < 56) return std::nullopt;
  TFileDescriptionPacket packet;
  packet.FileId = GetHash(body.data());
  packet.FileMd5 = GetHash(body.data() + 16);
  packet.HeadMd5 = GetHash(body.data() + 32);
  packet.Length = GetU64(body.data() + 48);
  std::optional<std::string> name = GetPaddedName(body.subspan(56));
  if (!name || name->empty()) return std::nullopt;
  packet.Name = std::move(*name);
  return packet;
}

std::optional<TSliceChecksumPacket> ParseSliceChecksumBody(std::span<const unsigned char> body) {
  // Example: a 56-byte body gives 2 slices, and a 50-byte one is refused.
  if (body.size() < 16 || (body.size() - 16) % 20 != 0) return std::nullopt;
  TSliceChecksumPacket packet;
  packet.FileId = GetHash(body.data());
  for (std::size_t at = 16; at < body.size(); at += 20) {
    packet.Slices.push_back(TSliceChecksum{GetHash(body.data() + at), GetU32(body.data() + at + 16)});
  }
  return packet;
}

std::optional<std::uint32_t> ParseRecoverySliceExponent(std::span<const unsigned char> body) {
  // Only the exponent is read; the data after it may be empty, and its size is not compared with
  // any slice size.
  if (body.size() < 4) return std::nullopt;
  return GetU32(body.data());
}

}  // namespace tavrin::recovery
