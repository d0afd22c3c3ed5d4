/*
 * Builds PAR2 packets for files held in memory. The constructor gives each file an ID from the MD5
 * of its head, its length and its name, and sorts the files by ID. It keeps files and IDs in that
 * shared order and derives the set ID from the slice size and the IDs. Every packet goes through
 * Packet, which stamps it with that set ID. Critical joins the main packet with each file's
 * description and checksums. Recovery adds every slice of every file, weighted by a power of its
 * input constant, into one recovery slice.
 */
#include "support/Par2Writer.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "hashing/Hashes.h"
#include "recovery/Galois16.h"
#include "recovery/MulAdd.h"

namespace tavrin::test {

namespace {

using recovery::TPar2Hash;

// Copies the bytes one for one into a string, which is how the packet helpers' results are
// returned.
std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

TPar2Hash HeadMd5(const std::string& bytes) {
  // Takes the MD5 of the first kFileIdHeadSize bytes, or of the whole file when it is shorter.
  return Md5Of(bytes.data(), std::min<std::size_t>(bytes.size(), recovery::kFileIdHeadSize));
}

// The file's slice `s`, zero-padded to the slice size.
std::string Slice(const std::string& bytes, std::int64_t sliceSize, std::int64_t s) {
  // Starts all zeros, so a slice past the end of the data stays empty. With 10 bytes and slice
  // size 4, slice 2 takes bytes 8 and 9 and then two zeros.
  std::string slice(static_cast<std::size_t>(sliceSize), '\0');
  const auto from = static_cast<std::size_t>(s * sliceSize);
  if (from < bytes.size()) {
    const std::size_t count = std::min(bytes.size() - from, slice.size());
    std::copy_n(bytes.data() + from, count, slice.data());
  }
  return slice;
}

std::int64_t SliceCountOf(const std::string& bytes, std::int64_t sliceSize) {
  // Rounds up: 10 bytes at slice size 4 give 9/4+1 = 3 slices. An empty file has no slices at all.
  return bytes.empty() ? 0 : (static_cast<std::int64_t>(bytes.size()) - 1) / sliceSize + 1;
}

}  // namespace

TPar2Writer::TPar2Writer(std::vector<TPar2Member> files, std::int64_t sliceSize) : FSliceSize(sliceSize) {
  // Zero, negative sizes and any size that is not a multiple of 4 throw before anything is hashed.
  if (sliceSize <= 0 || sliceSize % 4 != 0) throw std::invalid_argument("slice size");
  std::vector<TPar2Hash> ids;
  for (const TPar2Member& file : files)
    ids.push_back(recovery::FileIdOf(HeadMd5(file.Bytes), file.Bytes.size(), file.Name));
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices rather than the files, so each file and its ID move together into FFiles and
  // FIds.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return recovery::FileIdLess(ids[a], ids[b]); });
  for (std::size_t i : order) {
    FFiles.push_back(files[i]);
    FIds.push_back(ids[i]);
  }
  // Fills the same two fields that Main fills, so the set ID stamped on every packet comes from
  // the main packet this writer emits.
  recovery::TMainPacket main;
  main.SliceSize = static_cast<std::uint64_t>(sliceSize);
  main.RecoveryFileIds = FIds;
  FSetId = recovery::RecoverySetIdOf(main);
}

std::string TPar2Writer::Packet(const recovery::TPacketType& type, std::span<const unsigned char> body) const {
  return Text(recovery::MakePacket(FSetId, type, body));
}

std::string TPar2Writer::Main() const {
  recovery::TMainPacket main;
  main.SliceSize = static_cast<std::uint64_t>(FSliceSize);
  main.RecoveryFileIds = FIds;
  return Packet(recovery::kMainPacketType, recovery::MainBody(main));
}

std::string TPar2Writer::Description(std::size_t index) const {
  const TPar2Member& file = FFiles[index];
  recovery::TFileDescriptionPacket description;
  description.FileId = FIds[index];
  // The MD5 of the whole file, unlike HeadMd5, which covers only its head.
  description.FileMd5 = Md5Of(file.Bytes.data(), file.Bytes.size());
  description.HeadMd5 = HeadMd5(file.Bytes);
  description.Length = file.Bytes.size();
  description.Name = file.Name;
  return Packet(recovery::kFileDescriptionPacketType, recovery::FileDescriptionBody(description));
}

std::string TPar2Writer::SliceSums(std::size_t index) const {
  const TPar2Member& file = FFiles[index];
  recovery::TSliceChecksumPacket sums;
  sums.FileId = FIds[index];
  // A file with no bytes gets a checksum packet with no slice entries.
  for (std::int64_t s = 0; s < SliceCountOf(file.Bytes, FSliceSize); ++s) {
    const std::string slice = Slice(file.Bytes, FSliceSize, s);
    TCrc32 crc;
    crc.Update(slice);
    // Both sums cover the zero-padded slice, so the last slice's MD5 and CRC include its padding.
    sums.Slices.push_back({Md5Of(slice.data(), slice.size()), crc.Value()});
  }
  return Packet(recovery::kSliceChecksumPacketType, recovery::SliceChecksumBody(sums));
}

std::string TPar2Writer::Critical() const {
  std::string packets = Main();
  // The order is the main packet, then, for each file in ID order, its description followed by its
  // slice checksums.
  for (std::size_t i = 0; i < FFiles.size(); ++i) packets += Description(i) + SliceSums(i);
  return packets;
}

std::string TPar2Writer::Recovery(std::uint32_t exponent) const {
  // The accumulator every input slice is multiplied and added into.
  std::string data(static_cast<std::size_t>(FSliceSize), '\0');
  std::uint32_t input = 0;
  for (const TPar2Member& file : FFiles) {
    // The input number runs on across files and is never reset. With files of 3 and 2 slices, the
    // second file's slices are inputs 3 and 4.
    for (std::int64_t s = 0; s < SliceCountOf(file.Bytes, FSliceSize); ++s, ++input) {
      const std::string slice = Slice(file.Bytes, FSliceSize, s);
      // The slice's weight is its input constant raised to `exponent` in GF(2^16).
      const recovery::TGf16 factor = recovery::GfPower(recovery::InputSliceConstant(input), exponent);
      recovery::MulAddUsing(recovery::TMulAddKernel::Portable, data.data(), slice.data(), slice.size(), factor);
    }
  }
  return RecoveryWith(exponent, {reinterpret_cast<const unsigned char*>(data.data()), data.size()});
}

std::string TPar2Writer::RecoveryWith(std::uint32_t exponent, std::span<const unsigned char> data) const {
  std::vector<unsigned char> body(4 + data.size());
  // Writes the exponent as 4 little-endian bytes ahead of the data: 0x0102 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) body[static_cast<std::size_t>(i)] = static_cast<unsigned char>(exponent >> (8 * i));
  std::copy(data.begin(), data.end(), body.begin() + 4);
  return Packet(recovery::kRecoverySlicePacketType, body);
}

}  // namespace tavrin::test
