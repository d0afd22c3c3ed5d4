// SHA-256 and CRC-32 against published vectors, fed in one piece and in
// blocks of awkward sizes.
#include "hashing/Hashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace tavrin {
namespace {

// 0, 1, ..., 250, 0, 1, ...: no block boundary falls on a repeat.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

const std::size_t PatternSize = (std::size_t{1} << 20) + 1;

TEST(Sha256, KnownVectors) {
  struct TRow {
    std::string Data;
    const char* Hex;
  };
  const TRow rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {Pattern(PatternSize), "5769f52bc3eef28afa39c6fc68cadb7d0bd69812ae3a3d71452f519ec3c7aa56"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Data.substr(0, 20) + " (" + std::to_string(row.Data.size()) + " bytes)");
    EXPECT_EQ(Sha256Hex(Sha256Of(row.Data)), row.Hex);
  }
}

TEST(Sha256, BlocksOfAnySizeGiveTheSameDigest) {
  const std::string data = Pattern(PatternSize);
  for (std::size_t block : {std::size_t{1} << 16, std::size_t{4093}, std::size_t{63}, std::size_t{65},
                            PatternSize - 1}) {
    SCOPED_TRACE("block " + std::to_string(block));
    TSha256 sha;
    for (std::size_t at = 0; at < data.size(); at += block) sha.Update(std::string_view(data).substr(at, block));
    EXPECT_EQ(Sha256Hex(sha.Final()), "5769f52bc3eef28afa39c6fc68cadb7d0bd69812ae3a3d71452f519ec3c7aa56");
  }
}

TEST(Sha256, FinalStartsAgainAndMovedObjectsKeepTheirState) {
  TSha256 sha;
  sha.Update("ab");
  TSha256 moved = std::move(sha);
  moved.Update("c");
  EXPECT_EQ(Sha256Hex(moved.Final()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(moved.Final()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The library is set up by whichever thread hashes first.
TEST(Sha256, FirstUseFromManyThreadsAtOnce) {
  std::vector<std::string> digests(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < digests.size(); ++i)
    threads.emplace_back([&digests, i] { digests[i] = Sha256Hex(Sha256Of("abc")); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& digest : digests)
    EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crc32, KnownVectors) {
  struct TRow {
    std::string Data;
    const char* Hex;
  };
  const TRow rows[] = {
      {"", "00000000"},
      {"123456789", "CBF43926"},
      {"The quick brown fox jumps over the lazy dog", "414FA339"},
      {Pattern(PatternSize), "3E8E13CB"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Data.substr(0, 20));
    TCrc32 crc;
    crc.Update(row.Data);
    EXPECT_EQ(Crc32Hex(crc.Value()), row.Hex);
  }
  EXPECT_EQ(Crc32Hex(0x0000ABCDu), "0000ABCD");  // always eight digits
}

TEST(Crc32, SumsOfConsecutiveRangesCombineIntoTheWhole) {
  const std::string data = Pattern(PatternSize);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4093}, PatternSize / 2, PatternSize}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    TCrc32 first, second;
    first.Update(std::string_view(data).substr(0, cut));
    second.Update(std::string_view(data).substr(cut));
    EXPECT_EQ(Crc32Hex(CombineCrc32(first.Value(), second.Value(), static_cast<std::int64_t>(data.size() - cut))),
              "3E8E13CB");
  }
}

// A range longer than 4 GiB, which zlib on Windows can't take in one step:
// the CRC-32 of n zero bytes after "123456789" is the shift of CBF43926 by n
// bytes, and shifting by a + b equals shifting by a, then by b.
TEST(Crc32, CombinesRangesPastFourGiB) {
  const std::int64_t big = (std::int64_t{1} << 32) + 12345;
  const std::uint32_t inOneStep = CombineCrc32(0xCBF43926u, 0, big);
  const std::uint32_t inTwoSteps = CombineCrc32(CombineCrc32(0xCBF43926u, 0, big - 1000), 0, 1000);
  EXPECT_EQ(inOneStep, inTwoSteps);
  EXPECT_NE(inOneStep, CombineCrc32(0xCBF43926u, 0, big - (std::int64_t{1} << 32)));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// 32 lower-case hex digits, as md5sum writes them.
std::string Md5Hex(const TMd5Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

TEST(Md5, KnownVectorsAndACopiedContextGoesOnAlone) {
  // RFC 1321's vectors and the pattern above.
  EXPECT_EQ(Md5Hex(Md5Of("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex(Md5Of("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
  const std::string big = Pattern(PatternSize);
  TMd5 blocks;
  for (std::size_t at = 0; at < big.size(); at += 4093) blocks.Update(big.data() + at, std::min<std::size_t>(4093, big.size() - at));
  EXPECT_EQ(Md5Hex(blocks.Final()), "79b67c7fbf43b76e5b7f182328bdc4b6");
  // A copy taken after 1000 bytes and fed 24 zero bytes hashes the padded
  // slice while the original goes on to the whole file's hash.
  TMd5 whole;
  whole.Update(big.data(), 1000);
  TMd5 padded = whole.Copy();
  padded.Update(std::string(24, '\0'));
  EXPECT_EQ(Md5Hex(padded.Final()), "6d96d2056e3c12c8724d60e1f383b835");
  EXPECT_EQ(Md5Hex(whole.Final()), "a24f1e3ef66950e1327f210e3997ba2c");
}

}  // namespace
}  // namespace tavrin
