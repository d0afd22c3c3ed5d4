// A re-split leaves no old set behind: after the pieces' Yes the old
// recovery index, its recovery files and the join script go with the old
// checksum files (or are replaced), and par2cmdline then finds no index or
// one that passes; without that Yes they stay and are named. An old batch
// file stays, named when it no longer joins the new pieces. The source is
// spared whatever its name, and a piece is never split over its own set.
// POSIX only: it runs par2 and makes links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MyThread.h"
#include "recovery/RecoveryFiles.h"
#include "split/BatchText.h"
#include "split/LeftoverPieces.h"
#include "split/OwnSet.h"
#include "split/ShellScript.h"
#include "split/SplitEndText.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/Shell.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::int64_t PieceSize = 4096;

std::vector<std::string> Par2Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : FolderEntries(folder))
    if (name.ends_with(".par2")) names.push_back(name);
  return names;
}

class OldSet : public ::testing::Test {
protected:
  void SetUp() override {
    TAVRIN_REQUIRE_PAR2();
    std::filesystem::create_directory(Dest);
  }
  // A split of `bytes` in pieces of `pieceSize` with `recovery` pieces'
  // worth of recovery files (0: none), the overwrite questions answered by
  // `answers`.
  std::unique_ptr<TCutThread> Split(const std::string& bytes, std::int64_t pieceSize, int recovery,
                                    const std::deque<int>& answers = {}) {
    WriteFile(Source, bytes);
    Runs.View.Log.clear();
    Runs.View.Answers = answers;
    auto worker = Runs.NewSplit(Source, pieceSize, Dest);
    worker->FChecksums = true;
    if (recovery > 0) worker->FRecovery = {recovery::TRecoveryAmount::TKind::Pieces, recovery};
    EXPECT_TRUE(Runs.Run(*worker));
    return worker;
  }
  // par2cmdline on STEM.par2: no index, or one that passes.
  void ExpectNoIndexOrPassing() const {
    if (!std::filesystem::exists(Dest + "/data.par2")) {
      EXPECT_THAT(Par2Files(Dest), IsEmpty());
      return;
    }
    EXPECT_EQ(test::RunQuietIn(Dest, "par2 verify data.par2"), 0);
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  test::TWorkerRuns<> Runs;
};

// Whatever the new run writes, once the user let its pieces overwrite the
// old ones: no old index or recovery file is left to rebuild the new pieces
// into the old ones.
TEST_F(OldSet, AfterThePiecesYesNoOldRecoveryFileStays) {
  const struct {
    const char* Name;
    std::int64_t Size;
    std::int64_t Piece;
    int Recovery;
  } runs[] = {
      {"no recovery files", 8 * PieceSize, PieceSize, 0},
      {"another count", 8 * PieceSize, PieceSize, 1},
      {"fewer, larger pieces", 8 * PieceSize, 3 * PieceSize, 2},
      {"more pieces", 8 * PieceSize, PieceSize / 2, 0},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    auto first = Split(MakeBytes(8 * PieceSize, 1), PieceSize, 3);
    ASSERT_TRUE(first->FSucceeded);
    ASSERT_GE(Par2Files(Dest).size(), 2u);
    auto again = Split(MakeBytes(run.Size, 2), run.Piece, run.Recovery, {IDYESTOALL, IDYES});
    ASSERT_TRUE(again->FSucceeded);
    EXPECT_THAT(again->FOutcome.StaleChecksumFiles, IsEmpty());
    if (run.Recovery == 0) EXPECT_THAT(Par2Files(Dest), IsEmpty());
    else EXPECT_EQ(Par2Files(Dest).size(), again->FOutcome.RecoveryFiles.size());
    ExpectNoIndexOrPassing();
  }
}

// Without the pieces' Yes (a split whose pieces are new names beside an old
// index and its recovery files): they stay, and the end box names them.
TEST_F(OldSet, WithoutThePiecesYesOldRecoveryFilesAreNamed) {
  auto first = Split(MakeBytes(4 * PieceSize, 3), PieceSize, 2);
  ASSERT_TRUE(first->FSucceeded);
  const std::vector<std::string> old = Par2Files(Dest);
  for (int i = 0; i < 4; ++i) std::filesystem::remove(Dest + "/data.00" + std::to_string(i));
  std::filesystem::remove(Dest + "/data.sha256");
  std::filesystem::remove(Dest + "/data.crc");
  auto again = Split(MakeBytes(2 * PieceSize, 4), PieceSize, 0);
  ASSERT_TRUE(again->FSucceeded);
  EXPECT_EQ(Par2Files(Dest), old);
  std::vector<std::string> named;
  for (const std::string& name : old) named.push_back(Dest + "/" + name);
  EXPECT_THAT(again->FOutcome.StaleChecksumFiles, ::testing::UnorderedElementsAreArray(named));
  EXPECT_THAT(StaleChecksumFilesText(again->FOutcome.StaleChecksumFiles),
              ::testing::HasSubstr("古い修復用ファイル「data.par2」は、新しく分割したファイルと一致しません。"));
}

// A recovery file under a name the new set writes, that is no file of this
// set: asked about as a piece; No writes no recovery file, by choice.
TEST_F(OldSet, ARecoveryFileOfAnotherSetIsAskedAbout) {
  WriteFile(Dest + "/data.vol0+1.par2", "the user's own file");
  auto worker = Split(MakeBytes(4 * PieceSize, 5), PieceSize, 1, {IDNO});
  ASSERT_TRUE(worker->FSucceeded);
  EXPECT_THAT(Runs.View.Log, Contains(test::OverwriteBox("data.vol0+1.par2")));
  EXPECT_EQ(worker->FOutcome.Recovery, TRecoveryEnd::Declined);
  EXPECT_FALSE(worker->FOutcome.RecoveryMissing());
  EXPECT_TRUE(worker->FOutcome.RecoveryFiles.empty());
  EXPECT_EQ(ReadFile(Dest + "/data.vol0+1.par2"), "the user's own file");
  EXPECT_THAT(worker->FOutcome.StaleChecksumFiles, Contains(Dest + "/data.vol0+1.par2"));
}

// The old join script goes with the old set after the pieces' Yes; a
// script that is no join script of this set stays and is named. The old
// batch file stays: named when it no longer joins the new pieces, not when
// it does.
TEST_F(OldSet, TheOldScriptGoesTheOldBatchFileIsNamed) {
  const std::vector<std::string> four = {"data.000", "data.001", "data.002", "data.003"};
  const TBatchText batch = BuildBatchText(four, "data.bin");
  for (const int pieces : {4, 2}) {
    SCOPED_TRACE(pieces);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    auto first = Split(MakeBytes(4 * PieceSize, 6), PieceSize, 0);
    ASSERT_TRUE(first->FSucceeded);
    WriteFile(Dest + "/data.sh", BuildShellScript(first->FPieces, "data.bin", first->FOutcome.PieceSha256).Text);
    ASSERT_TRUE(SaveBatchFile(Dest + "/data.bat", batch.Text).empty());
    auto again = Split(MakeBytes(pieces * PieceSize, 7), PieceSize, 0, {IDYESTOALL, IDYES});
    ASSERT_TRUE(again->FSucceeded);
    EXPECT_FALSE(std::filesystem::exists(Dest + "/data.sh"));
    EXPECT_TRUE(std::filesystem::exists(Dest + "/data.bat"));
    if (pieces == 4)
      EXPECT_THAT(again->FOutcome.StaleChecksumFiles, IsEmpty());
    else
      EXPECT_THAT(again->FOutcome.StaleChecksumFiles, ElementsAre(Dest + "/data.bat"));
  }
  WriteFile(Dest + "/data.sh", "#!/bin/sh\necho the user's own script\n");
  auto third = Split(MakeBytes(2 * PieceSize, 8), PieceSize, 0, {IDYESTOALL});
  EXPECT_EQ(ReadFile(Dest + "/data.sh"), "#!/bin/sh\necho the user's own script\n");
  EXPECT_THAT(third->FOutcome.StaleChecksumFiles, Contains(Dest + "/data.sh"));
}

// The source is never removed, whatever name a link gives it in the
// destination: a link named like a recovery file of the set stays, even
// when the source's bytes are such a file (a recovery file of the old
// set, split again).
TEST_F(OldSet, TheSourceIsSparedWhenALinkNamesItLikeAVolume) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    auto first = Split(MakeBytes(4 * PieceSize, 9), PieceSize, 1);
    ASSERT_TRUE(first->FSucceeded);
    const std::string bytes = ReadFile(Dest + "/data.vol0+1.par2");
    ASSERT_TRUE(recovery::Par2FileNamesPiecesOf(Dest + "/data.vol0+1.par2", "data"));
    WriteFile(Source, bytes);
    const std::string link = Dest + "/data.vol7+1.par2";
    if (hard)
      std::filesystem::create_hard_link(Source, link);
    else
      std::filesystem::create_symlink(Source, link);
    auto again = Split(bytes, PieceSize, 0, {IDYESTOALL, IDYES});
    ASSERT_TRUE(again->FSucceeded);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(ReadFile(Source) == bytes);
    EXPECT_THAT(Par2Files(Dest), ElementsAre("data.vol7+1.par2"));
  }
}

// A split of x.005 into a folder with an old x.000 ... x.004 and the source
// itself there under x.005 (a hard link): the leftover question names only
// the old pieces, and the source survives the Yes.
TEST_F(OldSet, TheSourceIsNoLeftoverPiece) {
  const std::string source = Scratch / "x.005";
  WriteFile(source, "a small file");
  for (int i = 0; i < 5; ++i) WriteFile(Dest + "/x.00" + std::to_string(i), "old piece");
  std::filesystem::create_hard_link(source, Dest + "/x.005");
  EXPECT_THAT(LeftoverPieces(os::RealSystem(), Dest + "/", source, 1, *os::IdOf(source)),
              ElementsAre("x.001", "x.002", "x.003", "x.004"));
  Runs.View.Answers = {IDYES, IDYES};
  auto worker = Runs.NewSplit(source, PieceSize, Dest);
  ASSERT_TRUE(Runs.Run(*worker));
  ASSERT_TRUE(worker->FSucceeded);
  EXPECT_THAT(Runs.View.Log,
              Contains("MessageBox 確認 0x1124 " + LeftoverPiecesQuestion({"x.001", "x.002", "x.003", "x.004"})));
  EXPECT_THAT(worker->FOldPiecesRemoved, ElementsAre("x.001", "x.002", "x.003", "x.004"));
  EXPECT_EQ(ReadFile(source), "a small file");
  EXPECT_THAT(FolderEntries(Dest), ElementsAre("x.000", "x.005"));
}

// ---- A piece is never split over its own set ------------------------------------------

// video.003 (or 7-Zip's video.mp4.001) split into its own folder: refused
// before anything is read or written, with the reason; into another folder
// it splits.
TEST_F(OldSet, APieceSplitIntoItsOwnFolderIsRefused) {
  for (const std::string stem : {"video", "video.mp4"}) {
    SCOPED_TRACE(stem);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    for (int i = 0; i < 4; ++i) WriteFile(Dest + "/" + stem + ".00" + std::to_string(i), MakeBytes(3000, static_cast<unsigned>(i)));
    const std::string piece = Dest + "/" + stem + ".003";
    const std::vector<std::string> before = FolderEntries(Dest);
    std::vector<std::string> bytes;
    for (const std::string& name : before) bytes.push_back(ReadFile(Dest + "/" + name));
    Runs.View.Log.clear();
    auto worker = Runs.NewSplit(piece, 1000, Scratch / "out/./");
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(Runs.View.Log, ElementsAre("Hide", test::ErrorBox(OverItsOwnSetText(piece, FirstNumberZero)), "Show"));
    EXPECT_EQ(FolderEntries(Dest), before);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(ReadFile(Dest + "/" + before[i]) == bytes[i]);

    const std::string elsewhere = Scratch / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    auto other = Runs.NewSplit(piece, 1000, elsewhere);
    ASSERT_TRUE(Runs.Run(*other));
    EXPECT_TRUE(other->FSucceeded);
    std::filesystem::remove_all(elsewhere);
  }
  EXPECT_FALSE(SplitsOverItsOwnSet(Scratch / "data.bin", Scratch.Path()));
}

}  // namespace
}  // namespace tavrin
