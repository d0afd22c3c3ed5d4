#pragma once
// PAR2 2.0 files made packet by packet for tests: a set of named files
// with the critical packets and recovery slices the format asks for (the
// round trip with par2cmdline, recovery_hostile_test, proves them), and
// the means to make the files a reader must survive: a name with a zero
// byte, a description twice, a slice size far past the data, headers that
// claim more than is there.
//
// Files are given as names and bytes; nothing here touches the disk.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recovery/Par2Packets.h"

namespace tavrin::test {

struct TPar2Member {
  std::string Name;   // as the description stores it (a zero byte may be in it)
  std::string Bytes;
};

class TPar2Writer {
public:
  // `sliceSize` a positive multiple of 4; the files' slices are counted in
  // the main packet's order (their IDs as 128-bit little-endian numbers).
  TPar2Writer(std::vector<TPar2Member> files, std::int64_t sliceSize);

  const recovery::TPar2Hash& SetId() const { return FSetId; }
  // The files in the main packet's order.
  const std::vector<TPar2Member>& Files() const { return FFiles; }
  const recovery::TPar2Hash& FileId(std::size_t index) const { return FIds[index]; }

  std::string Main() const;
  std::string Description(std::size_t index) const;
  std::string SliceSums(std::size_t index) const;
  // Main, then each file's description and slice checksums.
  std::string Critical() const;
  // The recovery slice of `exponent`, computed from the files (only for
  // slice sizes that fit in memory).
  std::string Recovery(std::uint32_t exponent) const;
  // A recovery slice packet of `exponent` holding `data` as it is.
  std::string RecoveryWith(std::uint32_t exponent, std::span<const unsigned char> data) const;
  // Any packet of this set, its MD5 right.
  std::string Packet(const recovery::TPacketType& type, std::span<const unsigned char> body) const;

private:
  std::vector<TPar2Member> FFiles;
  std::int64_t FSliceSize;
  std::vector<recovery::TPar2Hash> FIds;
  recovery::TPar2Hash FSetId{};
};

}  // namespace tavrin::test
