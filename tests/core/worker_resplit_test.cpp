// The split run again into a folder that holds an earlier set: "すべて上書き"
// answers the rest of the run, the pieces left past the new last one are
// named in one question and removed only on Yes; and Abort, which acts
// between blocks, on a scripted slow disk whose write-behind waits.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MyThread.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::Floppy;
using test::MakeBytes;
using test::OverwriteBox;
using test::ReadFile;
using test::Saving;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string OldPiecesBox(const std::string& text) { return "MessageBox 確認 0x1124 " + text; }

class WorkerResplit : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(Dest);
    WriteFile(Scratch / "data.bin", Bytes);
  }
  // An earlier split's pieces data.000 ... in Dest, `count` of them.
  void OldSet(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "data.%03d", i);
      WriteFile(Dest + "/" + name, "old piece");
    }
  }
  std::unique_ptr<TCutThread> Split() { return Runs.NewSplit(Scratch / "data.bin", Floppy, Dest); }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Bytes = MakeBytes(3000000, 11);  // three floppy pieces
  test::TWorkerRuns<> Runs;
  test::TScriptedView& View = Runs.View;
};

// One question for the whole run; each later piece and the checksum files
// are written over without asking.
TEST_F(WorkerResplit, YesToAllAnswersTheRestOfTheRun) {
  OldSet(3);
  WriteFile(Dest + "/data.sha256", "old list");
  View.Answers = {IDYESTOALL};
  auto worker = Split();
  worker->FChecksums = true;
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), "Hide", OverwriteBox("data.000"), "Show", Saving("data.001"),
                                    Saving("data.002")));
  EXPECT_TRUE(ReadFile(Dest + "/data.002") == Bytes.substr(2 * Floppy));
  EXPECT_EQ(worker->FOutcome.ChecksumFiles.size(), 2u);
  EXPECT_NE(ReadFile(Dest + "/data.sha256"), "old list");

  // The next run asks again.
  View.Log.clear();
  View.Answers = {IDNO};
  auto again = Split();
  ASSERT_TRUE(Runs.Run(*again));
  EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), "Hide", OverwriteBox("data.000"), "Show"));
}

// A 6-piece set split again into 3 pieces: data.003 ... data.005 are named
// in one question (default No); Yes removes exactly them.
TEST_F(WorkerResplit, OldPiecesPastTheNewLastOneAreNamedAndRemovedOnYes) {
  const std::string question =
      "分割先のフォルダに、以前の分割で作られた data.003 ～ data.005 の古い分割したファイルが 3 個残っています。削除しますか。";
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    OldSet(6);
    WriteFile(Dest + "/data.007", "past a gap: no piece of the set");
    View.Log.clear();
    View.Answers = {IDYESTOALL, answer};
    auto worker = Split();
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    ASSERT_FALSE(View.Log.empty());
    EXPECT_THAT(std::vector(View.Log.end() - 3, View.Log.end()), ElementsAre("Hide", OldPiecesBox(question), "Show"));
    if (answer == IDYES) {
      EXPECT_THAT(worker->FOldPiecesRemoved, ElementsAre("data.003", "data.004", "data.005"));
      EXPECT_THAT(test::FolderEntries(Dest), ElementsAre("data.000", "data.001", "data.002", "data.007"));
    } else {
      EXPECT_THAT(worker->FOldPiecesRemoved, IsEmpty());
      EXPECT_EQ(test::FolderEntries(Dest).size(), 7u);
    }
  }
}

// No question when nothing is left past the new set, nor after a split that
// did not end whole (its own pieces are not the whole set either).
TEST_F(WorkerResplit, NoOldPiecesQuestionWithoutOldPiecesOrAfterAStop) {
  OldSet(1);
  View.Answers = {IDYES};
  auto whole = Split();
  ASSERT_TRUE(Runs.Run(*whole));
  EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), "Hide", OverwriteBox("data.000"), "Show", Saving("data.001"),
                                    Saving("data.002")));

  OldSet(5);
  View.Log.clear();
  View.Answers = {IDNO};
  auto refused = Split();
  ASSERT_TRUE(Runs.Run(*refused));
  EXPECT_FALSE(refused->FSucceeded);
  EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), "Hide", OverwriteBox("data.000"), "Show"));
}

// A removable disk that writes `BytesPerSecond`: write-behind waits as long as
// the disk would take for the bytes before the range it starts. At the
// `StopAtCall`th wait the user presses Abort.
struct TSlowDisk : os::TSystem {
  bool IsRemovable(const std::string&) const override { return true; }
  void WriteBehind(os::TNewFile& file, std::int64_t from, std::int64_t to) const override {
    const int call = ++Calls;
    if (call == StopAtCall) {
      Stopped = std::chrono::steady_clock::now();
      Worker->Terminate();
    }
    std::this_thread::sleep_for(std::chrono::microseconds((to - from) * 1000000 / BytesPerSecond));
    os::TSystem::WriteBehind(file, from, to);
  }
  std::int64_t BytesPerSecond = 16 << 20;
  int StopAtCall = 2;
  TThread* Worker = nullptr;
  mutable std::atomic<int> Calls{0};
  mutable std::chrono::steady_clock::time_point Stopped;
};

// Pieces of 64 MiB, four seconds each for the disk: after Abort no further
// block is written, the piece in hand is gone and no checksum file is
// written; also through the checksum stage's copy.
TEST_F(WorkerResplit, AbortEndsThePieceInHandAtTheNextBlockOnASlowDisk) {
  constexpr std::int64_t Piece = std::int64_t{64} << 20;
  WriteFile(Scratch / "big.bin", MakeBytes(Piece + 1000, 5));
  for (const bool checksums : {false, true}) {
    SCOPED_TRACE(checksums ? "with checksums" : "without checksums");
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    TSlowDisk disk;
    auto worker = Runs.NewSplit(Scratch / "big.bin", Piece, Dest);
    worker->FChecksums = checksums;
    worker->FRemovable = true;
    worker->FSystem = &disk;
    disk.Worker = worker.get();
    ASSERT_TRUE(Runs.Run(*worker));
    const auto afterStop = std::chrono::steady_clock::now() - disk.Stopped;
    EXPECT_EQ(disk.Calls.load(), disk.StopAtCall) << "blocks were written after Abort";
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FPieces, IsEmpty());
    EXPECT_THAT(test::FolderEntries(Dest), IsEmpty());
    // For the record only (a loaded machine may take longer): the figure
    // in the note comes from a real throttled disk.
    std::printf("  Abort took %lld ms on the scripted disk\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(afterStop).count()));
  }
}

// The join drops what it holds at the next block too: the target keeps its
// old bytes and no temporary file stays.
TEST_F(WorkerResplit, AbortEndsAJoinInsideAFile) {
  constexpr std::int64_t Size = std::int64_t{32} << 20;
  WriteFile(Scratch / "one.bin", MakeBytes(Size, 6));
  WriteFile(Scratch / "target", "old target");
  auto worker = Runs.NewJoin({Scratch / "one.bin", Scratch / "one.bin"}, Scratch / "target");
  std::int64_t reported = 0;
  View.OnProgress = [&](std::int64_t done) {
    reported = done;
    if (done > 0) worker->Terminate();
  };
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_LT(reported, Size) << "the join went on to the end of the first file";
  EXPECT_EQ(ReadFile(Scratch / "target"), "old target");
  for (const std::string& name : test::FolderEntries(Scratch.Path())) EXPECT_FALSE(test::IsTemporaryName(name)) << name;
}

}  // namespace
}  // namespace tavrin
