// MD5 of independent streams side by side, each kernel against libgcrypt's
// MD5 (Md5Of, TMd5): every length up to a few blocks at every alignment,
// streams of unequal length fed in rounds, streams that end and start again
// while others go on, and streams that share their bytes.
#include "hashing/Md5Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hashing/Hashes.h"

namespace tavrin {
namespace {

std::string Hex(const TMd5Digest& digest) {
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  return bytes;
}

TEST(Md5Stream, KnownVectorsOfRfc1321) {
  struct TRow {
    std::string Data;
    const char* Hex;
  };
  const TRow rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Data);
    TMd5Stream stream;
    stream.Update(row.Data);
    EXPECT_EQ(Hex(stream.Final()), row.Hex);
    // Final starts the stream again from nothing.
    stream.Update(row.Data);
    EXPECT_EQ(Hex(stream.Final()), row.Hex);
  }
}

TEST(Md5Stream, FedInPiecesOfEverySizeAgreesWithLibgcrypt) {
  const std::vector<unsigned char> data = RandomBytes(1000, 5);
  const std::string expected = Hex(Md5Of(data.data(), data.size()));
  for (std::size_t step = 1; step <= 130; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    TMd5Stream stream;
    for (std::size_t at = 0; at < data.size(); at += step)
      stream.Update(data.data() + at, std::min(step, data.size() - at));
    EXPECT_EQ(stream.Length(), data.size());
    EXPECT_EQ(Hex(stream.Final()), expected);
  }
}

class Md5Kernels : public testing::TestWithParam<TMd5Kernel> {
protected:
  void SetUp() override {
    if (!Md5KernelAvailable(GetParam())) GTEST_SKIP() << Md5KernelName(GetParam()) << " is not available here";
  }
};

// One stream for every length up to five blocks and every start alignment
// 0..63, all in one call: the lanes fill with streams of unequal length, and
// each stream that ends gives its lane to the next.
TEST_P(Md5Kernels, EveryLengthAtEveryAlignmentAgreesWithLibgcrypt) {
  const std::size_t maxLength = 5 * 64 + 1;
  const std::vector<unsigned char> data = RandomBytes(maxLength + 64, 7);
  std::vector<TMd5Stream> streams;
  std::vector<TMd5Feed> feeds;
  streams.reserve((maxLength + 1) * 64);
  for (std::size_t length = 0; length <= maxLength; ++length)
    for (std::size_t offset = 0; offset < 64; ++offset) {
      streams.emplace_back();
      feeds.push_back({&streams.back(), data.data() + offset, length});
    }
  HashMd5StreamsUsing(GetParam(), feeds);
  for (const TMd5Feed& feed : feeds) {
    const std::size_t offset = static_cast<std::size_t>(static_cast<const unsigned char*>(feed.Data) - data.data());
    ASSERT_EQ(Hex(feed.Stream->Final()), Hex(Md5Of(feed.Data, feed.Size)))
        << Md5KernelName(GetParam()) << " length " << feed.Size << " offset " << offset;
  }
}

// Streams of random lengths fed in rounds of random sizes (most not whole
// blocks), as a hashing thread gets the blocks of several pieces: streams
// join in later rounds, some end and are finished while the others go on,
// and a finished stream takes new bytes at once.
TEST_P(Md5Kernels, StreamsFedInRoundsThatStartAndEndApartAgreeWithLibgcrypt) {
  std::mt19937 random(static_cast<unsigned>(GetParam()) + 11);
  struct TCase {
    std::vector<unsigned char> Data;
    std::size_t Start = 0;  // the round of its first bytes
    std::size_t Fed = 0;
    TMd5Stream Stream;
  };
  // More streams than the widest kernel has lanes, so that some wait.
  std::vector<TCase> cases(41);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].Data = RandomBytes(random() % 6000, static_cast<unsigned>(i));
    cases[i].Start = random() % 12;
  }
  // Every stream's second life: the bytes after its Final.
  std::vector<std::vector<unsigned char>> seconds(cases.size());
  std::vector<bool> finished(cases.size());
  for (std::size_t round = 0; round < 200; ++round) {
    std::vector<TMd5Feed> feeds;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      TCase& c = cases[i];
      if (round < c.Start || (finished[i] && c.Fed == c.Data.size())) continue;
      const std::size_t size = std::min<std::size_t>(random() % 700, c.Data.size() - c.Fed);
      feeds.push_back({&c.Stream, c.Data.data() + c.Fed, size});
      c.Fed += size;
    }
    HashMd5StreamsUsing(GetParam(), feeds);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      TCase& c = cases[i];
      if (round < c.Start || finished[i] || c.Fed < c.Data.size()) continue;
      SCOPED_TRACE("stream " + std::to_string(i) + ", " + std::to_string(c.Data.size()) + " bytes");
      ASSERT_EQ(c.Stream.Length(), c.Data.size());
      ASSERT_EQ(Hex(c.Stream.Final()), Hex(Md5Of(c.Data.data(), c.Data.size())));
      finished[i] = true;
      // The finished stream starts again while the others go on.
      seconds[i] = RandomBytes(100 + i * 37, static_cast<unsigned>(1000 + i));
      c.Data = seconds[i];
      c.Fed = 0;
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i) + ", second life");
    ASSERT_TRUE(finished[i]);
    ASSERT_EQ(cases[i].Fed, seconds[i].size());
    EXPECT_EQ(Hex(cases[i].Stream.Final()), Hex(Md5Of(seconds[i].data(), seconds[i].size())));
  }
}

// A piece and its slices hashed in one call over the same bytes, and a copy
// of a stream that goes on alone (the hash of a prefix and of the whole).
TEST_P(Md5Kernels, StreamsSharingTheirBytesAndCopiesOfAStream) {
  const std::vector<unsigned char> piece = RandomBytes(3 * 4096 + 100, 13);
  const std::size_t sliceSize = 4096;
  TMd5Stream whole;
  std::vector<TMd5Stream> slices(4);
  std::vector<TMd5Feed> feeds{{&whole, piece.data(), piece.size()}};
  for (std::size_t s = 0; s < slices.size(); ++s) {
    const std::size_t at = s * sliceSize;
    feeds.push_back({&slices[s], piece.data() + at, std::min(sliceSize, piece.size() - at)});
  }
  TMd5Stream head;
  feeds.push_back({&head, piece.data(), 1000});
  HashMd5StreamsUsing(GetParam(), feeds);
  TMd5Stream headAndMore = head;
  const TMd5Feed more[] = {{&headAndMore, piece.data() + 1000, 3000}};
  HashMd5StreamsUsing(GetParam(), more);
  EXPECT_EQ(Hex(whole.Final()), Hex(Md5Of(piece.data(), piece.size())));
  for (std::size_t s = 0; s < slices.size(); ++s) {
    const std::size_t at = s * sliceSize;
    EXPECT_EQ(Hex(slices[s].Final()), Hex(Md5Of(piece.data() + at, std::min(sliceSize, piece.size() - at)))) << s;
  }
  EXPECT_EQ(Hex(head.Final()), Hex(Md5Of(piece.data(), 1000)));
  EXPECT_EQ(Hex(headAndMore.Final()), Hex(Md5Of(piece.data(), 4000)));
}

// Long streams of a few MiB, as the pieces of a split: the kernels' main
// loops over many blocks, with one stream left alone at the end.
TEST_P(Md5Kernels, LongStreamsAgreeWithLibgcrypt) {
  const std::vector<unsigned char> data = RandomBytes(std::size_t{3} << 20, 17);
  std::vector<TMd5Stream> streams(Md5KernelLanes(GetParam()) + 3);
  std::vector<TMd5Feed> feeds;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::size_t size = data.size() - i * 65537;
    feeds.push_back({&streams[i], data.data() + i, size - i});
  }
  HashMd5StreamsUsing(GetParam(), feeds);
  for (const TMd5Feed& feed : feeds)
    EXPECT_EQ(Hex(feed.Stream->Final()), Hex(Md5Of(feed.Data, feed.Size))) << feed.Size;
}

INSTANTIATE_TEST_SUITE_P(EachKernel, Md5Kernels, testing::ValuesIn(kMd5Kernels),
                         [](const auto& kernel) { return std::string(Md5KernelName(kernel.param)); });

TEST(Md5Streams, TheChosenKernelIsTheWidestAvailable) {
  const TMd5Kernel chosen = ChosenMd5Kernel();
  EXPECT_TRUE(Md5KernelAvailable(chosen));
  for (TMd5Kernel kernel : kMd5Kernels) {
    if (!Md5KernelAvailable(kernel)) continue;
    EXPECT_GE(Md5KernelLanes(chosen), Md5KernelLanes(kernel)) << Md5KernelName(kernel);
  }
}

}  // namespace
}  // namespace tavrin
