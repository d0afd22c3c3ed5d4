// The checksum stage beside a copy: its sums equal those taken serially, for
// any cut of the data into parts and blocks, also when bytes are read back
// from where they were written; a part shared with a source is hashed from
// the part's own bytes once the source has changed; the copy writes on when
// a hashing thread idles; and it stops cleanly wherever the copy stops.
#include "hashing/ChecksumPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <span>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Scratch.h"

namespace tavrin {
namespace {

std::string Bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Feeds `parts` through the stage in blocks of at most `block` bytes, as a
// copy loop would (the last block of a part is short).
TChecksums Feed(TChecksumPipeline& stage, const std::vector<std::string>& parts, std::size_t block) {
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const auto part = static_cast<std::int64_t>(p);
    for (std::size_t at = 0; at < parts[p].size(); at += block) {
      TChecksumBlock* buffer = stage.Acquire();
      const std::size_t length = std::min(block, parts[p].size() - at);
      std::memcpy(buffer->Data, parts[p].data() + at, length);
      stage.Submit(part, buffer, length);
    }
    stage.EndPart(part);
  }
  return stage.Finish();
}

void ExpectSerialSums(const TChecksums& sums, const std::vector<std::string>& parts) {
  ASSERT_EQ(sums.Parts.size(), parts.size());
  TCrc32 whole;
  std::int64_t size = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    SCOPED_TRACE("part " + std::to_string(p));
    EXPECT_EQ(sums.Parts[p].Size, static_cast<std::int64_t>(parts[p].size()));
    EXPECT_EQ(Sha256Hex(sums.Parts[p].Sha256), Sha256Hex(Sha256Of(parts[p])));
    TCrc32 crc;
    crc.Update(parts[p]);
    EXPECT_EQ(Crc32Hex(sums.Parts[p].Crc32), Crc32Hex(crc.Value()));
    whole.Update(parts[p]);
    size += static_cast<std::int64_t>(parts[p].size());
  }
  EXPECT_EQ(sums.Size, size);
  EXPECT_EQ(Crc32Hex(sums.Crc32), Crc32Hex(whole.Value()));
}

TEST(ChecksumPipeline, ManyUnevenPartsGiveTheSerialSums) {
  // Part sizes around the block size, empty ones, one byte, one large.
  std::mt19937 random(7);
  std::vector<std::string> parts;
  for (int i = 0; i < 150; ++i) {
    const std::size_t size = i % 17 == 0 ? 0 : i % 23 == 0 ? 1 : random() % 20000;
    parts.push_back(Bytes(size, static_cast<unsigned>(i)));
  }
  parts.push_back(Bytes(300001, 99));
  struct TRow {
    std::size_t BlockSize, Blocks;
    int Threads;
  };
  for (const TRow& row : {TRow{4096, 8, 2}, TRow{4093, 2, 2}, TRow{1000, 1, 1}, TRow{65536, 3, 2}, TRow{777, 8, 4}}) {
    SCOPED_TRACE("blocks of " + std::to_string(row.BlockSize) + " x " + std::to_string(row.Blocks) + ", " +
                 std::to_string(row.Threads) + " threads");
    TChecksumPipeline stage({row.BlockSize, row.Blocks, row.Threads, true, true});
    ExpectSerialSums(Feed(stage, parts, row.BlockSize), parts);
  }
}

TEST(ChecksumPipeline, OneLargePartAndKnownVectors) {
  std::string pattern((std::size_t{1} << 20) + 1, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 251);
  for (std::size_t block : {std::size_t{65536}, std::size_t{4093}, std::size_t{1} << 20}) {
    SCOPED_TRACE("block " + std::to_string(block));
    TChecksumPipeline stage({block, 4, 2, true, true});
    const TChecksums sums = Feed(stage, {"abc", pattern, ""}, block);
    ASSERT_EQ(sums.Parts.size(), 3u);
    EXPECT_EQ(Sha256Hex(sums.Parts[0].Sha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(sums.Parts[1].Sha256), "5769f52bc3eef28afa39c6fc68cadb7d0bd69812ae3a3d71452f519ec3c7aa56");
    EXPECT_EQ(Crc32Hex(sums.Parts[1].Crc32), "3E8E13CB");
    EXPECT_EQ(Sha256Hex(sums.Parts[2].Sha256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sums.Size, static_cast<std::int64_t>(pattern.size()) + 3);
  }
}

TEST(ChecksumPipeline, EitherSumAlone) {
  const std::vector<std::string> parts = {Bytes(10000, 1), Bytes(5, 2)};
  TChecksumPipeline shaOnly({1024, 4, 2, true, false});
  const TChecksums sha = Feed(shaOnly, parts, 1024);
  EXPECT_EQ(Sha256Hex(sha.Parts[1].Sha256), Sha256Hex(Sha256Of(parts[1])));
  EXPECT_EQ(sha.Crc32, 0u);
  EXPECT_EQ(sha.Size, 10005);

  TChecksumPipeline crcOnly({1024, 4, 2, false, true});
  const TChecksums crc = Feed(crcOnly, parts, 1024);
  TCrc32 whole;
  whole.Update(parts[0] + parts[1]);
  EXPECT_EQ(crc.Crc32, whole.Value());
  EXPECT_EQ(crc.Parts[0].Sha256, TSha256Digest{});
}

// A join compares each piece as soon as its sums are in.
TEST(ChecksumPipeline, PartDoneOnceAPartIsHashed) {
  TChecksumPipeline stage({16, 2, 2, true, true});
  TChecksumBlock* block = stage.Acquire();
  std::memcpy(block->Data, "abc", 3);
  stage.Submit(0, block, 3);
  EXPECT_FALSE(stage.PartDone(1));
  stage.EndPart(0);
  std::optional<TPartSum> done;
  while (!(done = stage.PartDone(0))) std::this_thread::yield();
  EXPECT_EQ(Sha256Hex(done->Sha256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(stage.Finish().Parts.size(), 1u);
}

TEST(ChecksumPipeline, MisuseIsRefused) {
  {
    TChecksumPipeline stage({16, 2, 1, true, true});
    stage.EndPart(1);  // part 0 never ended
    EXPECT_THROW(stage.Finish(), std::logic_error);
  }
  {
    TChecksumPipeline stage({16, 2, 1, true, true});
    stage.EndPart(0);
    TChecksumBlock* block = stage.Acquire();
    EXPECT_THROW(stage.Submit(0, block, 1), std::logic_error);  // after its end
    EXPECT_THROW(stage.Submit(-1, block, 1), std::logic_error);
    EXPECT_THROW(stage.Submit(1, block, 17), std::logic_error);  // past the block
    stage.Release(block);
    EXPECT_EQ(stage.Finish().Parts.size(), 1u);
    EXPECT_THROW(stage.Finish(), std::logic_error);
  }
}

// Pool exhausted and the copy blocked in Acquire: a Cancel from another
// thread (an Abort) wakes it.
TEST(ChecksumPipeline, CancelWakesACopyWaitingForABlock) {
  TChecksumPipeline stage({16, 2, 2, true, true});
  stage.Acquire();
  stage.Acquire();
  std::atomic<bool> woke{false};
  std::thread copy([&] {
    EXPECT_THROW(stage.Acquire(), TChecksumCancelled);
    woke = true;
  });
  stage.Cancel();
  copy.join();
  EXPECT_TRUE(woke);
  EXPECT_THROW(stage.Finish(), TChecksumCancelled);
}

// The copy may stop anywhere (a read error, an Abort): destroying the stage
// then, with blocks queued, hashing or lent out, ends its threads.
TEST(ChecksumPipeline, DestroyedAtAnyPointWithoutDeadlock) {
  const std::string data = Bytes(1 << 20, 3);
  for (int stopAfter : {0, 1, 5, 40, 200}) {
    SCOPED_TRACE("stopped after " + std::to_string(stopAfter) + " blocks");
    TChecksumPipeline stage({4096, 4, 2, true, true});
    int submitted = 0;
    for (std::size_t at = 0; at < data.size() && submitted < stopAfter; at += 4096, ++submitted) {
      TChecksumBlock* block = stage.Acquire();
      std::memcpy(block->Data, data.data() + at, 4096);
      stage.Submit(submitted / 7, block, 4096);
      if (submitted % 7 == 6) stage.EndPart(submitted / 7);
    }
    stage.Acquire();  // lent out, never handed back
  }
}

// Bytes handed over to be read back, between blocks of the pool, are read at
// their offsets of their file: the sums are the serial ones, and a file that
// holds fewer bytes than were handed over is a failure, never a short sum.
TEST(ChecksumPipeline, BytesReadBackFromTheirFileGiveTheSerialSums) {
  test::TScratch scratch;
  const std::vector<std::string> parts = {Bytes(300000, 5), Bytes(1 << 20, 6), Bytes(70000, 7)};
  std::string whole;
  for (const std::string& part : parts) whole += part;
  const std::string path = scratch / "written";
  test::WriteFile(path, whole);
  const auto file = std::make_shared<os::TReadFile>(os::TReadFile::Open(path));
  for (const std::size_t block : {std::size_t{4096}, std::size_t{65536}}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    TChecksumPipeline stage({block, 4, 2, true, true});
    std::int64_t offset = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const auto part = static_cast<std::int64_t>(p);
      for (std::size_t at = 0, n = 0; at < parts[p].size(); at += block, ++n) {
        const std::size_t length = std::min(block, parts[p].size() - at);
        if (n % 3 == 1) {
          TChecksumBlock* buffer = stage.Acquire();
          std::memcpy(buffer->Data, parts[p].data() + at, length);
          stage.Submit(part, buffer, length);
        } else {
          stage.SubmitWritten(part, nullptr, length, file, offset);
        }
        offset += static_cast<std::int64_t>(length);
      }
      stage.EndPart(part);
    }
    ExpectSerialSums(stage.Finish(), parts);
  }
  TChecksumPipeline stage({4096, 4, 2, true, true});
  // The failure comes at the copy's next call, whichever that is.
  EXPECT_THROW(
      {
        stage.SubmitWritten(0, nullptr, 4096, file, static_cast<std::int64_t>(whole.size()) - 100);
        stage.EndPart(0);
        stage.Finish();
      },
      os::TFileError);
}

// A part shared with a range of its source is hashed from that range while
// the source's stamp is the one taken before the part got its bytes; a source
// rewritten or cut since sends the stage to the part's own copy.
TEST(ChecksumPipeline, ASharedRangeIsHashedFromThePartsOwnBytesOnceItsSourceChanged) {
  test::TScratch scratch;
  const std::string head = Bytes(5000, 1), range = Bytes(200000, 2), other = Bytes(200000, 3);
  struct TRow {
    const char* Label;
    std::string Own;  // the part's own copy
    std::function<void(const std::string& source)> Change;
    std::string Expected;  // the bytes whose sums the part must get
  };
  std::vector<TRow> rows = {
      // The own copy differs on purpose: the sums show which one was read.
      {"unchanged: the source's range is read", other, {}, range},
  };
#ifndef _WIN32  // Windows' share modes keep an open source from being written
  rows.push_back({"rewritten in place, same size", range,
                  [&](const std::string& source) { test::WriteFile(source, head + other); }, range});
  rows.push_back(
      {"cut short", range, [&](const std::string& source) { std::filesystem::resize_file(source, 6000); }, range});
#endif
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const std::string source = scratch / "source", own = scratch / "own";
    test::WriteFile(source, head + range);
    test::WriteFile(own, row.Own);
    // An old time, so that any write of the source sets another.
    std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    TSharedRange shared;
    shared.Source = std::make_shared<os::TReadFile>(os::TReadFile::Open(source));
    shared.Own = std::make_shared<os::TReadFile>(os::TReadFile::Open(own));
    shared.Before = os::io::StampOf(*shared.Source);
    shared.Offset = static_cast<std::int64_t>(head.size());
    shared.Length = static_cast<std::int64_t>(range.size());
    if (row.Change) row.Change(source);
    TChecksumPipeline stage({4096, 4, 2, true, true});
    stage.SubmitShared(0, shared);
    const TChecksums sums = stage.Finish();
    ExpectSerialSums(sums, {row.Expected});
    shared = {};  // closed before the scratch folder goes (Windows)
  }
}

// Parts of many MiB have their CRC-32 taken apart from their SHA-256, a
// slice at a time: the sums stay the serial ones, read back or shared, and a
// shared part whose source changed gets both from its own copy.
TEST(ChecksumPipeline, LargePartsGiveTheSerialSumsWithTheirCrcTakenApart) {
  test::TScratch scratch;
  const std::string large = Bytes(20 << 20, 11), shared = Bytes(17 << 20, 12);
  test::WriteFile(scratch / "written", large);
  test::WriteFile(scratch / "source", shared);
  test::WriteFile(scratch / "own", shared);
  std::filesystem::last_write_time(scratch / "source",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  {
    const auto written = std::make_shared<os::TReadFile>(os::TReadFile::Open(scratch / "written"));
    TSharedRange range;
    range.Source = std::make_shared<os::TReadFile>(os::TReadFile::Open(scratch / "source"));
    range.Own = std::make_shared<os::TReadFile>(os::TReadFile::Open(scratch / "own"));
    range.Before = os::io::StampOf(*range.Source);
    range.Length = static_cast<std::int64_t>(shared.size());
    TChecksumPipeline stage;
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(large.size()); at += 4 << 20) {
      stage.SubmitWritten(0, nullptr, std::size_t{4} << 20, written, at);
    }
    stage.EndPart(0);
    stage.SubmitShared(1, range);
#ifndef _WIN32  // Windows' share modes keep an open source from being written
    test::WriteFile(scratch / "source", Bytes(17 << 20, 13));
    stage.SubmitShared(2, range);
    ExpectSerialSums(stage.Finish(), {large, shared, shared});
#else
    ExpectSerialSums(stage.Finish(), {large, shared});
#endif
  }
}

// The pool held by one part whose SHA-256 one thread is busy with: the other
// thread idles, so the copy gets the spare block instead of waiting, and the
// bytes it wrote are read back. The hook holds the first thread until then.
TEST(ChecksumPipeline, TheCopyWritesOnWhileAHashingThreadIdles) {
  test::TScratch scratch;
  const std::string first = Bytes(4096, 8), second = Bytes(4096, 9);
  const std::string path = scratch / "written";
  test::WriteFile(path, first + second);
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  TChecksumOptions options{4096, 1, 2, true, true};
  options.BeforeHashing = [&](std::int64_t) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return release; });
  };
  const auto letGo = [&] {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  };
  {
    TChecksumPipeline stage(options);
    TChecksumBlock* block = stage.Acquire();
    std::memcpy(block->Data, first.data(), first.size());
    stage.Submit(0, block, first.size());
    auto spare = std::async(std::launch::async, [&] { return stage.AcquireForWrite(); });
    const bool lent = spare.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    letGo();
    ASSERT_TRUE(lent) << "the copy waited for the pool while a hashing thread had nothing to do";
    block = spare.get();
    EXPECT_TRUE(block->Spare);
    const auto file = std::make_shared<os::TReadFile>(os::TReadFile::Open(path));
    stage.SubmitWritten(0, block, second.size(), file, 4096);
    stage.EndPart(0);
    ExpectSerialSums(stage.Finish(), {first + second});
  }
}

// A sink that keeps what it is given, checking each call's contract: parts
// distinct, each part's chunks in order, on multiples of 4, zeros after.
class TRecordingSink : public IPartBytesSink {
public:
  explicit TRecordingSink(std::size_t lanes) : FLanes(lanes) {}
  std::size_t Lanes() const override { return FLanes; }
  void Take(std::span<const TPartBytes> chunks) override {
    {
      std::unique_lock lock(FMutex);
      // The first call waits until the test lets it go: the copy meanwhile
      // runs ahead.
      if (!std::exchange(FCalled, true)) FReleased.wait(lock, [this] { return FGo; });
    }
    std::vector<std::int64_t> parts;
    for (const TPartBytes& chunk : chunks) parts.push_back(chunk.Part);
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(std::adjacent_find(parts.begin(), parts.end()), parts.end()) << "a part twice in one call";
    EXPECT_LE(chunks.size(), FLanes);
    std::lock_guard lock(FMutex);
    FWidest = std::max(FWidest, chunks.size());
    for (const TPartBytes& chunk : chunks) {
      std::string& got = FBytes[chunk.Part];
      EXPECT_EQ(chunk.Offset, static_cast<std::int64_t>(got.size())) << "part " << chunk.Part;
      EXPECT_EQ(chunk.Offset % 4, 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.Data) + chunk.Size, 4), std::string(4, '\0'));
      got.append(reinterpret_cast<const char*>(chunk.Data), chunk.Size);
    }
  }
  void Go() {
    std::lock_guard lock(FMutex);
    FGo = true;
    FReleased.notify_all();
  }

  std::mutex FMutex;
  std::condition_variable FReleased;
  bool FGo = false;
  bool FCalled = false;
  std::map<std::int64_t, std::string> FBytes;
  std::size_t FWidest = 0;

private:
  const std::size_t FLanes;
};

// A sink gets every part's bytes as read back from the file each was written
// to, at its place there, in order, whether the bytes came through a block,
// the spare block or the kernel; with the sums or without. Parts that the
// copy wrote while the sink was held come together, as many as its lanes.
TEST(ChecksumPipeline, ASinkGetsEveryPartsBytesFromItsFileAndSeveralPartsTogether) {
  test::TScratch scratch;
  std::mt19937 random(3);
  std::vector<std::string> parts;
  for (int i = 0; i < 40; ++i) parts.push_back(Bytes(i == 7 ? 300001 : random() % 30000 + 1, static_cast<unsigned>(i)));
  struct TRow {
    const char* Label;
    bool Sums;
    int Threads;
  } rows[] = {{"with sums, two threads", true, 2}, {"the sink alone, one thread", false, 1}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    TRecordingSink sink(16);
    TChecksumOptions options{8192, 4, row.Threads, row.Sums, row.Sums};
    options.Sink = &sink;
    std::vector<std::string> paths;
    {
      TChecksumPipeline stage(options);
      for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto part = static_cast<std::int64_t>(p);
        // Each part at 1000 bytes into its own file, as a join's target holds a piece.
        paths.push_back(scratch / ("part" + std::to_string(p)));
        test::WriteFile(paths.back(), std::string(1000, 'h') + parts[p]);
        const auto file = std::make_shared<os::TReadFile>(os::TReadFile::Open(paths.back()));
        for (std::size_t at = 0, n = 0; at < parts[p].size(); at += 8192 - 2, ++n) {
          const std::size_t length = std::min<std::size_t>(8192 - 2, parts[p].size() - at);
          const auto offset = static_cast<std::int64_t>(1000 + at);
          if (n % 2 == 0) {
            TChecksumBlock* block = stage.AcquireForWrite();
            std::memcpy(block->Data, parts[p].data() + at, length);
            stage.SubmitWritten(part, block, length, file, offset);
          } else {
            stage.SubmitWritten(part, nullptr, length, file, offset);
          }
        }
        stage.EndPart(part);
      }
      sink.Go();
      const TChecksums sums = stage.Finish();
      if (row.Sums) ExpectSerialSums(sums, parts);
    }
    ASSERT_EQ(sink.FBytes.size(), parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(sink.FBytes[static_cast<std::int64_t>(p)] == parts[p], true) << "part " << p;
    }
    if (row.Threads == 1) {
      EXPECT_EQ(sink.FWidest, 16u);
    }
  }
  // With a sink, a block's bytes come with their file.
  TRecordingSink sink(4);
  TChecksumOptions options;
  options.Sink = &sink;
  TChecksumPipeline stage(options);
  TChecksumBlock* block = stage.Acquire();
  EXPECT_THROW(stage.Submit(0, block, 10), std::logic_error);
}

}  // namespace
}  // namespace tavrin
