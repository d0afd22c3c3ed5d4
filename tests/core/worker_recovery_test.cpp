// Recovery files written by the split, proven by par2cmdline (Debian's
// par2, installed by scripts/deps.sh): verify passes on a whole set; with
// one piece's worth any one lost or damaged piece is rebuilt byte for byte,
// with three any three (exponents past 0 catch a wrong slice order); pieces
// larger than 64 MiB, several slices each; a Japanese name. And what a run
// leaves: no recovery file after a stop, an older set's recovery files of
// another count removed, a box when one doesn't fit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hashing/Hashes.h"
#include "support/Scratch.h"
#include "support/Shell.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;
using ::testing::Not;

// par2's exit status in `folder` (its output thrown away).
int Par2(const std::string& folder, const std::string& arguments) {
  const int status = std::system(("cd '" + folder + "' && par2 " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

recovery::TRecoveryAmount Pieces(int count) { return {recovery::TRecoveryAmount::TKind::Pieces, count}; }

class WorkerRecovery : public ::testing::Test {
protected:
  void SetUp() override {
    TAVRIN_REQUIRE_PAR2();
    std::filesystem::create_directory(Dest);
  }
  // Splits `source` into Dest; the worker, ended.
  std::unique_ptr<TCutThread> Split(const std::string& source, std::int64_t pieceSize, recovery::TRecoveryAmount amount,
                                    bool checksums = true) {
    auto worker = Runs.NewSplit(source, pieceSize, Dest);
    worker->FChecksums = checksums;
    worker->FRecovery = amount;
    EXPECT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    return worker;
  }
  std::string Piece(const std::string& stem, int index) const {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", index);
    return Dest + "/" + stem + "." + number;
  }
  // The pieces joined again (par2 leaves a damaged piece's old bytes as NAME.1).
  std::string Joined(const std::string& stem, int pieces) const {
    std::string bytes;
    for (int i = 0; i < pieces; ++i) bytes += ReadFile(Piece(stem, i));
    return bytes;
  }
  void Damage(const std::string& path, std::int64_t at) {
    std::string bytes = ReadFile(path);
    bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 0x40);
    WriteFile(path, bytes);
  }
  void RemoveBackups() {
    for (const std::string& name : FolderEntries(Dest)) {
      if (name.size() > 2 && name.substr(name.size() - 2) == ".1") std::filesystem::remove(Dest + "/" + name);
    }
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  test::TWorkerRuns<> Runs;
};

TEST_F(WorkerRecovery, OnePiecesWorthRebuildsAnyOneLostOrDamagedPiece) {
  const std::string source = Scratch / "data.bin";
  const std::int64_t piece = 100000;
  const std::string bytes = MakeBytes(3 * piece + 1001, 25);  // the last piece short and odd
  WriteFile(source, bytes);
  const auto worker = Split(source, piece, Pieces(1));
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Written);
  EXPECT_EQ(worker->FOutcome.RecoveryFiles, (std::vector<std::string>{Dest + "/data.vol0+1.par2", Dest + "/data.par2"}));
  EXPECT_THAT(Runs.View.Log, Contains("SetMessage 修復用ファイルを作成しています。"));
  // No recovery file is larger than a piece's slice and its packets.
  EXPECT_LT(std::filesystem::file_size(Dest + "/data.vol0+1.par2"), static_cast<std::uintmax_t>(piece + 4096));
  ASSERT_EQ(Par2(Dest, "verify data.par2"), 0);
  for (int index = 0; index < 4; ++index) {
    for (const bool remove : {true, false}) {
      SCOPED_TRACE(testing::Message() << (remove ? "lost " : "damaged ") << index);
      if (remove) {
        std::filesystem::remove(Piece("data", index));
      } else {
        Damage(Piece("data", index), index == 3 ? 1000 : 70000);
      }
      EXPECT_NE(Par2(Dest, "verify data.par2"), 0);
      EXPECT_EQ(Par2(Dest, "repair data.par2"), 0);
      EXPECT_EQ(Joined("data", 4), bytes);
      RemoveBackups();
    }
  }
  // With the index gone, the recovery file alone carries the set.
  std::filesystem::remove(Dest + "/data.par2");
  std::filesystem::remove(Piece("data", 1));
  EXPECT_EQ(Par2(Dest, "repair data.vol0+1.par2"), 0);
  EXPECT_EQ(Joined("data", 4), bytes);
}

// The source is read once, by the copy: the recovery files describe the
// bytes the pieces hold, also where the source's range of a piece changed
// once the piece was copied; with checksums or without, through the
// kernel's copy or the program's buffer.
TEST_F(WorkerRecovery, TheFilesDescribeThePiecesAsWrittenNotTheSourceReadAgain) {
  const std::string source = Scratch / "data.bin";
  const std::int64_t piece = 100000;
  const std::string bytes = MakeBytes(4 * piece + 3, 31);
  for (const bool checksums : {true, false}) {
    for (const os::TCopyWay way : {os::TCopyWay::Kernel, os::TCopyWay::Buffer}) {
      SCOPED_TRACE(testing::Message() << (checksums ? "checksums, " : "no checksums, ")
                                      << (way == os::TCopyWay::Kernel ? "kernel copy" : "buffer"));
      std::filesystem::remove_all(Dest);
      std::filesystem::create_directory(Dest);
      WriteFile(source, bytes);
      auto worker = Runs.NewSplit(source, piece, Dest);
      worker->FChecksums = checksums;
      worker->FCopyWay = way;
      worker->FRecovery = Pieces(2);
      // Past the head of the third piece, which is whole on disk by then.
      worker->FChecksumOptions.BeforeHashing = [&](std::int64_t part) {
        if (part != 2) return;
        std::fstream file(test::FsPath(source), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2 * piece + 50000);
        file.write("changed", 7);
      };
      ASSERT_TRUE(Runs.Run(*worker));
      EXPECT_TRUE(worker->FSucceeded);
      EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Written);
      ASSERT_NE(ReadFile(source), bytes) << "the source did not change: the test proved nothing";
      ASSERT_EQ(Joined("data", 5), bytes);
      EXPECT_EQ(Par2(Dest, "verify data.par2"), 0);
      std::filesystem::remove(Piece("data", 2));
      std::filesystem::remove(Piece("data", 4));
      EXPECT_EQ(Par2(Dest, "repair data.par2"), 0);
      EXPECT_EQ(Joined("data", 5), bytes);
    }
  }
}

TEST_F(WorkerRecovery, ThreePiecesWorthRebuildsAnyThree) {
  const std::string source = Scratch / "data.bin";
  const std::string bytes = MakeBytes(10 * 100000 - 3, 26);
  WriteFile(source, bytes);
  // Pieces of 100,000 bytes: a file of three slices would pass a piece's
  // size, so each recovery file holds one.
  const auto worker = Split(source, 100000, Pieces(3), false);
  EXPECT_EQ(worker->FOutcome.RecoveryFiles,
            (std::vector<std::string>{Dest + "/data.vol0+1.par2", Dest + "/data.vol1+1.par2",
                                      Dest + "/data.vol2+1.par2", Dest + "/data.par2"}));
  ASSERT_EQ(Par2(Dest, "verify data.par2"), 0);
  const std::vector<std::vector<int>> lost{{0, 1, 2}, {7, 8, 9}, {1, 4, 9}, {0, 5, 6}, {2, 3, 8}};
  for (const std::vector<int>& set : lost) {
    SCOPED_TRACE(testing::Message() << set[0] << ", " << set[1] << ", " << set[2]);
    std::filesystem::remove(Piece("data", set[0]));
    Damage(Piece("data", set[1]), 12345);
    std::filesystem::remove(Piece("data", set[2]));
    EXPECT_EQ(Par2(Dest, "repair data.par2"), 0);
    EXPECT_EQ(Joined("data", 10), bytes);
    RemoveBackups();
  }
}

TEST_F(WorkerRecovery, PiecesLargerThan64MiBAreCutIntoSlices) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "150 MB through par2 takes minutes under a sanitizer; the smaller sets cover the same code";
#endif
  // 150 MB in pieces of 70 MiB: two slices of 35 MiB a piece, two recovery
  // slices for one piece's worth. The source is sparse with data spread
  // over it, so that the scratch folder holds little more than the pieces.
  const std::string source = Scratch / "big.bin";
  const std::int64_t size = 150000000;
  {
    std::ofstream out(test::FsPath(source), std::ios::binary);
    for (std::int64_t at = 0; at < size; at += 9 * 1024 * 1024 + 12345) {
      out.seekp(at);
      const std::string chunk = MakeBytes(std::min<std::int64_t>(300000, size - at), static_cast<unsigned>(at));
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    std::filesystem::resize_file(test::FsPath(source), static_cast<std::uintmax_t>(size));
  }
  const std::int64_t piece = std::int64_t{70} << 20;
  const auto worker = Split(source, piece, Pieces(1), false);
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Written);
  // Each file no larger than a piece: one slice of 35 MiB each.
  EXPECT_EQ(worker->FOutcome.RecoveryFiles, (std::vector<std::string>{Dest + "/big.vol0+1.par2", Dest + "/big.vol1+1.par2",
                                                              Dest + "/big.par2"}));
  std::filesystem::remove(source);
  const std::string lost = ReadFile(Piece("big", 1));
  const TMd5Digest want = Md5Of(lost.data(), lost.size());
  std::filesystem::remove(Piece("big", 1));
  EXPECT_EQ(Par2(Dest, "repair big.par2"), 0);
  const std::string rebuilt = ReadFile(Piece("big", 1));
  EXPECT_EQ(rebuilt.size(), static_cast<std::size_t>(piece));
  EXPECT_EQ(Md5Of(rebuilt.data(), rebuilt.size()), want);
}

TEST_F(WorkerRecovery, AJapaneseNameWorksWithPar2) {
  const std::string source = Scratch / "資料（最終版）.bin";
  const std::string bytes = MakeBytes(250000, 27);
  WriteFile(source, bytes);
  Split(source, 100000, Pieces(1));
  ASSERT_EQ(Par2(Dest, "verify '資料（最終版）.par2'"), 0);
  std::filesystem::remove(Piece("資料（最終版）", 2));
  EXPECT_EQ(Par2(Dest, "repair '資料（最終版）.par2'"), 0);
  EXPECT_EQ(Joined("資料（最終版）", 3), bytes);
}

// A stop during the recovery stage leaves the pieces and checksum files of
// the whole run, and no recovery file under any name. The older set's
// recovery files went with its Yes: they would rebuild the new pieces into
// the old ones.
TEST_F(WorkerRecovery, AStoppedStageWritesNoneAndDropsTheOldSetsRecoveryFiles) {
  const std::string source = Scratch / "data.bin";
  WriteFile(source, MakeBytes(20 << 20, 28));
  Split(source, 4 << 20, Pieces(3));
  const std::string oldIndex = ReadFile(Dest + "/data.par2");
  const std::vector<std::string> before = FolderEntries(Dest);
  WriteFile(source, MakeBytes(20 << 20, 29));
  auto worker = Runs.NewSplit(source, 4 << 20, Dest);
  worker->FRecovery = Pieces(3);
  worker->FChecksums = true;
  Runs.View.Answers = {IDYES, IDYES, IDYES, IDYES, IDYES, IDYES, IDYES, IDYES};
  Runs.View.OnMessageText = "修復用ファイルを作成しています。";
  Runs.View.OnMessage = [&worker] { worker->Terminate(); };
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded);  // the pieces are whole
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Stopped);
  EXPECT_TRUE(worker->FOutcome.RecoveryFiles.empty());
  EXPECT_EQ(FolderEntries(Dest), (std::vector<std::string>{"data.000", "data.001", "data.002", "data.003",
                                                           "data.004", "data.crc", "data.sha256"}));
  EXPECT_NE(oldIndex, "<missing>");
  EXPECT_EQ(before.size(), 11u);  // the old set had its index and three recovery files
}

TEST_F(WorkerRecovery, ANewSetRemovesTheOldRecoveryFilesOfAnotherCount) {
  const std::string source = Scratch / "data.bin";
  WriteFile(source, MakeBytes(1000000, 30));
  Split(source, 100000, Pieces(3));
  EXPECT_THAT(FolderEntries(Dest), Contains("data.vol2+1.par2"));
  WriteFile(Dest + "/other.vol0+1.par2", "not ours");
  Runs.View.Answers = std::deque<int>(12, IDYES);
  Split(source, 100000, Pieces(1));
  const std::vector<std::string> entries = FolderEntries(Dest);
  EXPECT_THAT(entries, Contains("data.vol0+1.par2"));
  EXPECT_THAT(entries, Not(Contains("data.vol1+1.par2")));
  EXPECT_THAT(entries, Not(Contains("data.vol2+1.par2")));
  EXPECT_THAT(entries, Contains("other.vol0+1.par2"));
  EXPECT_EQ(Par2(Dest, "verify data.par2"), 0);
}

// An index of another set under the name: asked about like a piece when no
// piece was written over (No keeps it and writes none); a source named like
// the index is never written over.
TEST_F(WorkerRecovery, AnUnknownIndexIsAskedAboutAndTheSourceIsKept) {
  const std::string source = Scratch / "data.bin";
  WriteFile(source, MakeBytes(250000, 31));
  WriteFile(Dest + "/data.par2", "another set");
  Runs.View.Answers = {IDNO};
  auto worker = Split(source, 100000, Pieces(1));
  EXPECT_THAT(Runs.View.Log, Contains(test::OverwriteBox("data.par2")));
  EXPECT_TRUE(worker->FOutcome.RecoveryFiles.empty());
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Declined);  // declined, not failed
  EXPECT_FALSE(worker->FOutcome.RecoveryMissing());
  EXPECT_EQ(ReadFile(Dest + "/data.par2"), "another set");
  EXPECT_THAT(FolderEntries(Dest), Not(Contains("data.vol0+1.par2")));

  const std::string index = Dest + "/x.par2";
  WriteFile(index, MakeBytes(250000, 32));
  const std::string before = ReadFile(index);
  Runs.View.Log.clear();
  worker = Split(index, 100000, Pieces(1));
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::NamedAsSource);
  EXPECT_THAT(Runs.View.Log,
              Contains(test::ErrorBox("修復用ファイル「" + index +
                                      "」は分割するファイルと同じ名前のため、作成しませんでした。元のファイルはそのまま残っています。")));
  EXPECT_EQ(ReadFile(index), before);
}

}  // namespace
}  // namespace tavrin
