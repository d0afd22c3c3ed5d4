// The split worker on real files in a scratch folder, with scripted answers.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MyThread.h"
#include "split/OwnSet.h"
#include "text/PathScan.h"
#include "FakeWindowThread.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::Floppy;
using test::Saving;
using test::OverwriteBox;
using test::DiskChangeBox;
using test::ErrorBox;

using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The box texts the worker shows, matched exactly against the view's log; CantCreate is also
// matched as a prefix, followed by the piece's path and the system's reason.
const std::string CantOverwrite = "上書きできませんでした。";
const std::string CantCreate = "ファイルを作成できませんでした。分割先のフォルダの属性や容量を確認してください。";
const std::string NoSpace = "ディスク容量が足りません。";

// Free space as a test scripts it, piece by piece: the free bytes each
// question finds while that piece is written, in order, then always plenty.
// The piece is the one the worker last looked for under its name (it looks
// before the first free-space question of each piece, and again on each new
// disk). A removable disk always holds a medium here.
struct TFreeSpaceScript : os::TSystem {
  // 2^40 bytes: once a piece's scripted answers run out, every further question finds room for any
  // piece these tests write.
  static constexpr std::int64_t Plenty = std::int64_t{1} << 40;
  TFreeSpaceScript() = default;
  explicit TFreeSpaceScript(std::map<std::string, std::deque<std::int64_t>> free) : Free(std::move(free)) {}
  // Each path the worker looks up becomes the current piece, so the FreeSpace questions that
  // follow are charged to it; the real kind is still returned, so the overwrite and create checks
  // see the real folder.
  os::TKind KindOf(const std::string& path) const override {
    Piece = FileNamePart(path);
    return os::TSystem::KindOf(path);
  }
  // The path is ignored: the answer is popped from the current piece's queue, and Asked records
  // the piece. With {"data.000", {0, Floppy}} the first question finds 0 bytes, the second Floppy,
  // any later one Plenty. Free[Piece] inserts an empty queue for an unscripted piece, which then
  // gets Plenty, and that queue still passes the emptiness check after the run.
  os::TFreeSpace FreeSpace(const std::string&) const override {
    Asked.push_back(Piece);
    std::deque<std::int64_t>& answers = Free[Piece];
    if (answers.empty()) return {Plenty, {}};
    const std::int64_t answer = answers.front();
    answers.pop_front();
    return {answer, {}};
  }
  // Every path counts as removable; the tests choose between the disk-change question and the
  // error box with the worker's FRemovable instead.
  bool IsRemovable(const std::string&) const override { return true; }
  // Mutable because KindOf and FreeSpace are const overrides that still have to consume answers
  // and record questions.
  mutable std::map<std::string, std::deque<std::int64_t>> Free;
  mutable std::vector<std::string> Asked;  // the piece of each question
  mutable std::string Piece;               // asked and read on the worker's thread only
};

class WorkerCut : public ::testing::Test {
protected:
  // Cases that loop remove and recreate Dest themselves, so that FolderEntries shows only the
  // files of the run being checked.
  void SetUp() override { std::filesystem::create_directory(Dest); }

  // A worker writing into Dest; the test owns it (it doesn't free itself).
  std::unique_ptr<TCutThread> NewWorker(const std::string& source, std::int64_t pieceSize) {
    // Runs also holds the View below, whose Log and Answers each test scripts and checks.
    return Runs.NewSplit(source, pieceSize, Dest);
  }

  // The script is only pointed to, so it must outlive the run; each test keeps it on its stack
  // until after RunToEnd.
  void UseFreeSpace(TCutThread& worker, TFreeSpaceScript& script) { worker.FSystem = &script; }

  // ASSERT_TRUE in a helper returns only from the helper, so a test that calls it goes on with its
  // checks after a run that did not end.
  void RunToEnd(TCutThread& worker) { ASSERT_TRUE(Runs.Run(worker)) << "the worker did not end"; }

  // The pieces of `bytes` in Dest, checked byte for byte.
  void ExpectPieces(const std::string& bytes, std::int64_t pieceSize, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      // Piece i starts at i * pieceSize: the third floppy piece at 2 * Floppy. substr clips to the
      // bytes left, so a short last piece is compared whole.
      const auto offset = static_cast<std::size_t>(static_cast<std::int64_t>(i) * pieceSize);
      EXPECT_TRUE(ReadFile(Scratch / "out/" + names[i]) == bytes.substr(offset, static_cast<std::size_t>(pieceSize)));
    }
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  test::TWorkerRuns<> Runs;
  test::TScriptedView& View = Runs.View;
};

// One split plan: the source's size, the piece size asked for, and the size each written piece
// must have, in order.
struct TPlanCase {
  const char* Name;
  std::int64_t FileSize;
  std::int64_t PieceSize;
  std::vector<std::int64_t> PieceSizes;
};

// In the first case the last piece is 3,000,000 − 2 × Floppy = 84,672 bytes; the second checks
// that an exact multiple gives no piece of 0 bytes.
TEST_F(WorkerCut, WritesConsecutivePiecesAndReportsEach) {
  const TPlanCase cases[] = {
      {"3,000,000 bytes in floppy pieces", 3000000, Floppy, {Floppy, Floppy, 84672}},
      {"exact multiple: no empty last piece", 2 * 730112, 730112, {730112, 730112}},
      {"smaller than a piece", 1000, Floppy, {1000}},
      // Pieces of several buffer blocks each.
      {"large pieces", 9 * 1048576 + 5, 4 * 1048576, {4 * 1048576, 4 * 1048576, 1048576 + 5}},
  };
  for (const TPlanCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from an empty folder and an empty log, so the folder and log checks see
    // that case's run alone.
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    View.Log.clear();
    const std::string bytes = MakeBytes(c.FileSize, 1);
    WriteFile(Scratch / "data.bin", bytes);

    auto worker = NewWorker(Scratch / "data.bin", c.PieceSize);
    RunToEnd(*worker);

    std::vector<std::string> names, log;
    for (std::size_t i = 0; i < c.PieceSizes.size(); ++i) {
      // "data.00" + i is right only below ten pieces; every case here has at most three.
      names.push_back("data.00" + std::to_string(i));
      log.push_back(Saving(names.back()));
      EXPECT_EQ(std::filesystem::file_size(Dest + "/" + names.back()), static_cast<std::uintmax_t>(c.PieceSizes[i]));
    }
    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_EQ(worker->FatalError(), "");
    EXPECT_EQ(worker->FPieces, names);
    EXPECT_EQ(test::FolderEntries(Dest), names);
    EXPECT_THAT(View.Log, ElementsAreArray(log));
    // After the run the worker's fields still hold the folder as it was given, not a form with an
    // added separator.
    EXPECT_EQ(worker->FDestFolder, Dest);  // the worker's inputs stay as given
    ExpectPieces(bytes, c.PieceSize, names);
  }
}

// A source of 0 bytes ends with success and no piece, no message and no file, in contrast to
// tavrin-cli, which refuses such a source with exit 1.
TEST_F(WorkerCut, EmptySourceWritesNothingAndSucceeds) {
  WriteFile(Scratch / "data.bin", "");
  auto worker = NewWorker(Scratch / "data.bin", Floppy);
  RunToEnd(*worker);
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_THAT(worker->FPieces, IsEmpty());
  EXPECT_THAT(View.Log, IsEmpty());
  EXPECT_THAT(test::FolderEntries(Dest), IsEmpty());
}

TEST_F(WorkerCut, MissingSourceEndsTheRunUnsuccessfully) {
  auto worker = NewWorker(Scratch / "gone.bin", Floppy);
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_NE(worker->FatalError(), "");
  EXPECT_THAT(View.Log, IsEmpty());
  EXPECT_THAT(test::FolderEntries(Dest), IsEmpty());
}

// A piece size of 1 gives 1,002 pieces: the number keeps three digits up to 999 and then simply
// grows, as data.1000 and data.1001 show.
TEST_F(WorkerCut, NamesGoPast999) {
  const std::string bytes = MakeBytes(1002, 2);
  WriteFile(Scratch / "data.bin", bytes);
  auto worker = NewWorker(Scratch / "data.bin", 1);
  RunToEnd(*worker);
  ASSERT_TRUE(worker->FSucceeded);
  ASSERT_EQ(worker->FPieces.size(), 1002u);
  EXPECT_EQ(worker->FPieces[998], "data.998");
  EXPECT_EQ(worker->FPieces[999], "data.999");
  EXPECT_EQ(worker->FPieces[1000], "data.1000");
  EXPECT_EQ(worker->FPieces[1001], "data.1001");
  EXPECT_EQ(ReadFile(Dest + "/data.1001"), bytes.substr(1001));
}

// One answer to the overwrite question, with whether the run must then succeed and which pieces it
// must list.
struct TOverwriteCase {
  const char* Name;
  int Answer;
  bool Succeeded;
  std::vector<std::string> Pieces;
};

// Only data.001 exists beforehand, so the log starts: data.000 written, data.001 looked up, view
// hidden, question asked, view shown again. After No nothing more is logged, FPieces keeps
// data.000 only and the old file stays.
TEST_F(WorkerCut, ExistingPieceIsReplacedOnlyAfterYes) {
  const TOverwriteCase cases[] = {
      {"No stops before the piece", IDNO, false, {"data.000"}},
      {"Yes replaces it", IDYES, true, {"data.000", "data.001", "data.002"}},
  };
  const std::string bytes = MakeBytes(3000000, 3);
  WriteFile(Scratch / "data.bin", bytes);
  for (const TOverwriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    WriteFile(Dest + "/data.001", "older file");
    View.Log.clear();
    View.Answers = {c.Answer};

    auto worker = NewWorker(Scratch / "data.bin", Floppy);
    RunToEnd(*worker);

    EXPECT_EQ(worker->FSucceeded, c.Succeeded);
    EXPECT_EQ(worker->FPieces, c.Pieces);
    // Asserted first, so that taking the first five entries can't read past a shorter log.
    ASSERT_GE(View.Log.size(), 5u);
    EXPECT_THAT(std::vector(View.Log.begin(), View.Log.begin() + 5),
                ElementsAre(Saving("data.000"), Saving("data.001"), "Hide", OverwriteBox("data.001"), "Show"));
    if (c.Answer == IDNO) {
      EXPECT_EQ(View.Log.size(), 5u);
      EXPECT_EQ(ReadFile(Dest + "/data.001"), "older file");
    } else {
      ExpectPieces(bytes, Floppy, c.Pieces);
    }
  }
}

#ifndef _WIN32  // the reason is an errno text; Windows gives its own (win32/ tests it)
// Yes is answered, yet the file stays as it was: the worker then shows the overwrite failure with
// the path and the system's reason, EPERM when run as root and EACCES otherwise.
TEST_F(WorkerCut, ReadOnlyExistingPieceIsNotTouched) {
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 4));
  WriteFile(Dest + "/data.001", "older file");
  if (!Scratch.MakeReadOnly(Dest + "/data.001")) GTEST_SKIP() << "can't make a read-only file here (chattr)";
  View.Answers = {IDYES};
  auto worker = NewWorker(Scratch / "data.bin", Floppy);
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_EQ(worker->FPieces, std::vector<std::string>{"data.000"});
  // The box names the piece and the system's reason.
  const std::string reason = test::ShownReason(::geteuid() == 0 ? EPERM : EACCES);
  EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), Saving("data.001"), "Hide", OverwriteBox("data.001"), "Show",
                                    "Hide", ErrorBox(CantOverwrite + "\n" + Dest + "/data.001: " + reason), "Show"));
  EXPECT_EQ(ReadFile(Dest + "/data.001"), "older file");
}
#endif

#ifndef _WIN32  // FIFOs
// Something that is not a regular file holds data.001's name: a folder, a symlink to nothing, or a
// FIFO. No overwrite question is asked; the create error names the path.
TEST_F(WorkerCut, NoFileNamedLikeThePieceButSomethingElseGivesTheCreateError) {
  const std::string elsewhere = Scratch / "elsewhere";
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Make;
  } cases[] = {
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a dangling symlink", [&](const std::string& path) { std::filesystem::create_symlink(elsewhere, path); }},
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
  };
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 5));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    View.Log.clear();
    c.Make(Dest + "/data.001");
    auto worker = NewWorker(Scratch / "data.bin", Floppy);
    RunToEnd(*worker);
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_EQ(worker->FPieces, std::vector<std::string>{"data.000"});
    // The box names the piece and the reason.
    EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), Saving("data.001"), "Hide",
                                      ::testing::StartsWith(ErrorBox(CantCreate) + "\n" + Dest + "/data.001: "), "Show"));
    // The symlink was not followed, so the file it points to was never made.
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
  }
}
#endif

// A piece size of 0 fails before any piece or message, with a fatal error set and nothing written.
TEST_F(WorkerCut, PieceSizeBelowOneEndsTheRunBeforeAnyPiece) {
  WriteFile(Scratch / "data.bin", MakeBytes(1000, 12));
  auto worker = NewWorker(Scratch / "data.bin", 0);
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_NE(worker->FatalError(), "");
  EXPECT_THAT(View.Log, IsEmpty());
  EXPECT_THAT(test::FolderEntries(Dest), IsEmpty());
}

// Three ways for data.000 to be the source itself. Yes is scripted, but in every case source and
// data.000 keep all their bytes and FPieces stays empty.
TEST_F(WorkerCut, SourceUnderAPieceNameIsNeverOverwritten) {
  enum class TWay { SameFolder, Symlink, HardLink };
  const struct {
    const char* Name;
    TWay Way;
  } cases[] = {{"source is data.000 in the destination", TWay::SameFolder},
               {"data.000 is a symlink to the source", TWay::Symlink},
               {"data.000 is a hard link to the source", TWay::HardLink}};
  const std::string bytes = MakeBytes(3000000, 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    View.Log.clear();
    View.Answers = {IDYES};
    std::string source = Scratch / "data.bin";
    if (c.Way == TWay::SameFolder) source = Dest + "/data.000";
    WriteFile(source, bytes);
    if (c.Way == TWay::Symlink) {
      std::error_code noLinks;
      std::filesystem::create_symlink(source, Dest + "/data.000", noLinks);
      if (noLinks) {
        // A failed symlink skips only this case, with a printed line; GTEST_SKIP would end the
        // remaining cases too.
        std::printf("[  SKIPPED ] %s: %s\n", c.Name, noLinks.message().c_str());
        continue;
      }
    }
    if (c.Way == TWay::HardLink) std::filesystem::create_hard_link(source, Dest + "/data.000");

    auto worker = NewWorker(source, Floppy);
    RunToEnd(*worker);

    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FPieces, IsEmpty());
    if (c.Way == TWay::SameFolder) {
      // A piece split into its own folder is refused before anything else.
      EXPECT_THAT(View.Log, ElementsAre("Hide", ErrorBox(OverItsOwnSetText(source, FirstNumberZero)), "Show"));
    } else {
      EXPECT_THAT(View.Log, ElementsAre(Saving("data.000"), "Hide", OverwriteBox("data.000"), "Show", "Hide",
                                        ErrorBox(CantOverwrite + "\n" + WithTrailingSeparator(Dest) + "data.000: 分割するファイルそのものです。"),
                                        "Show"));
    }
    EXPECT_TRUE(ReadFile(source) == bytes);
    EXPECT_TRUE(ReadFile(Dest + "/data.000") == bytes);
  }
}

// A stop acts at the next block: the piece in hand is dropped (it had no
// name yet), also the last one, and the run is no whole split.
TEST_F(WorkerCut, StopDropsThePieceInHand) {
  const struct {
    const char* Name;
    const char* StopAt;
    std::vector<std::string> Pieces;
  } cases[] = {
      {"during a middle piece", "data.001 を保存しています。", {"data.000"}},
      {"during the last piece", "data.002 を保存しています。", {"data.000", "data.001"}},
  };
  const std::string bytes = MakeBytes(3000000, 7);
  WriteFile(Scratch / "data.bin", bytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    auto worker = NewWorker(Scratch / "data.bin", Floppy);
    // OnMessage runs when the view gets that exact saving text and stops the worker there; the
    // piece being saved then doesn't appear in the folder.
    View.OnMessageText = c.StopAt;
    View.OnMessage = [&] { worker->Terminate(); };
    RunToEnd(*worker);
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_EQ(worker->FPieces, c.Pieces);
    EXPECT_EQ(test::FolderEntries(Dest), c.Pieces);
    ExpectPieces(bytes, Floppy, c.Pieces);
  }
}

// In the removable case data.000 finds 0, OK, 0, OK, then Floppy and is written; data.001 finds 0,
// Cancel, then Floppy and goes on; data.002 finds 0, Cancel, 0 and the run stops. All four answers
// are used. A fixed disk gets an error box instead, needing no answer, then a second test.
TEST_F(WorkerCut, ShortOfSpace) {
  const struct {
    const char* Name;
    bool Removable;
    std::map<std::string, std::deque<std::int64_t>> Free;  // free bytes at each question, piece by piece
    std::deque<int> Answers;
    std::vector<std::string> Log;
    std::vector<std::string> Pieces;
  } cases[] = {
      {"fixed: error, then stop",
       false,
       {{"data.001", {0, 0}}},
       {},
       {Saving("data.000"), Saving("data.001"), "Hide", ErrorBox(NoSpace), "Show"},
       {"data.000"}},
      {"fixed: error, but room at the second test",
       false,
       {{"data.000", {0, Floppy}}},
       {},
       {Saving("data.000"), "Hide", ErrorBox(NoSpace), "Show", Saving("data.001"), Saving("data.002")},
       {"data.000", "data.001", "data.002"}},
      {"removable: asked again after OK while short; Cancel with room goes on; Cancel without room stops",
       true,
       {{"data.000", {0, 0, Floppy}}, {"data.001", {0, Floppy}}, {"data.002", {0, 0}}},
       {IDOK, IDOK, IDCANCEL, IDCANCEL},
       {Saving("data.000"), "Hide", DiskChangeBox("data.000"), "Show", "Hide", DiskChangeBox("data.000"), "Show",
        Saving("data.001"), "Hide", DiskChangeBox("data.001"), "Show", Saving("data.002"), "Hide",
        DiskChangeBox("data.002"), "Show"},
       {"data.000", "data.001"}},
  };
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 8));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    View.Log.clear();
    View.Answers = c.Answers;
    TFreeSpaceScript free{c.Free};
    auto worker = NewWorker(Scratch / "data.bin", Floppy);
    // This flag, not the script's IsRemovable, decides between the disk-change question and the
    // error box.
    worker->FRemovable = c.Removable;
    UseFreeSpace(*worker, free);
    RunToEnd(*worker);
    // Success exactly when all three pieces of the 3,000,000 bytes were written.
    EXPECT_EQ(worker->FSucceeded, c.Pieces.size() == 3);
    EXPECT_EQ(worker->FPieces, c.Pieces);
    EXPECT_EQ(test::FolderEntries(Dest), c.Pieces);
    EXPECT_THAT(View.Log, ElementsAreArray(c.Log));
    // Every scripted answer and every free-space value must have been used: a question asked too
    // few times fails here.
    EXPECT_THAT(View.Answers, IsEmpty());
    for (const auto& [piece, answers] : free.Free) EXPECT_THAT(answers, IsEmpty()) << piece;
  }
}

// The disk put in after the disk-change question may hold a file of the
// piece's name: it gets the overwrite question and the read-only refusal, as
// on the first disk. The file appears while the box is open.
TEST_F(WorkerCut, AFileOfThePiecesNameOnTheNewDiskIsAskedAbout) {
  const std::string bytes = MakeBytes(3000000, 12);
  WriteFile(Scratch / "data.bin", bytes);
  const std::string onNewDisk = Dest + "/data.000";
  const struct {
    const char* Name;
    std::deque<int> Answers;  // after the disk change's OK
    bool ReadOnly;
    bool Replaced;
    std::string Last;  // the box that follows the disk change's (its start)
  } cases[] = {
      {"No keeps it and stops", {IDNO}, false, false, OverwriteBox("data.000")},
      {"Yes replaces it", {IDYES}, false, true, OverwriteBox("data.000")},
      {"a file the user may not write is refused", {IDYES}, true, false, ErrorBox(CantOverwrite + "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    View.Log.clear();
    View.Answers = c.Answers;
    View.Answers.push_front(IDOK);
    bool readOnly = false;
    View.OnBox = [&](const std::string& text) {
      // Only the disk-change box writes the file, so it is there when the worker looks at the name
      // again on the new disk.
      if (text.find("ディスクを入れ替") == std::string::npos) return;
      WriteFile(onNewDisk, "the new disk's own file");
      if (c.ReadOnly) readOnly = Scratch.MakeReadOnly(onNewDisk);
    };
    TFreeSpaceScript free{{{"data.000", {0, Floppy}}}};
    auto worker = NewWorker(Scratch / "data.bin", Floppy);
    worker->FRemovable = true;
    UseFreeSpace(*worker, free);
    RunToEnd(*worker);
    View.OnBox = nullptr;
    // Checked after the run, since MakeReadOnly only happens inside the box; without it the
    // read-only case can't be judged.
    if (c.ReadOnly && !readOnly) GTEST_SKIP() << "can't make a read-only file here (chattr)";
    const auto box = std::find_if(View.Log.begin(), View.Log.end(),
                                  [&c](const std::string& entry) { return entry.rfind(c.Last, 0) == 0; });
    EXPECT_NE(box, View.Log.end()) << c.Last;
    // After the disk change's box.
    EXPECT_GT(box - std::find(View.Log.begin(), View.Log.end(), DiskChangeBox("data.000")), 0);
    EXPECT_THAT(View.Answers, IsEmpty());
    if (c.Replaced) {
      EXPECT_TRUE(worker->FSucceeded);
      ExpectPieces(bytes, Floppy, {"data.000", "data.001", "data.002"});
    } else {
      EXPECT_FALSE(worker->FSucceeded);
      EXPECT_THAT(worker->FPieces, IsEmpty());
      EXPECT_EQ(ReadFile(onNewDisk), "the new disk's own file");
    }
  }
}

// The last piece gets exactly its own 84,672 bytes of room and the run still succeeds, so the
// worker asks for that size, not a full piece.
TEST_F(WorkerCut, FreeSpaceIsAskedForTheLastPieceItsOwnSize) {
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 9));
  // Exactly the room each piece needs, no byte more.
  TFreeSpaceScript free{{{"data.000", {Floppy}}, {"data.001", {Floppy}}, {"data.002", {84672}}}};
  auto worker = NewWorker(Scratch / "data.bin", Floppy);
  UseFreeSpace(*worker, free);
  RunToEnd(*worker);
  EXPECT_TRUE(worker->FSucceeded) << View.Log.back();
  // One question per piece: with enough room none is asked twice.
  EXPECT_THAT(free.Asked, ElementsAre("data.000", "data.001", "data.002"));  // one question per piece
}

// The source is cut to 2,000,000 bytes when data.001's saving message comes, less than the 2 ×
// Floppy its end needs, so that piece can't be filled and is removed, not left part written.
TEST_F(WorkerCut, FailedCopyLeavesNoHalfWrittenPiece) {
  const std::string bytes = MakeBytes(3000000, 10);
  WriteFile(Scratch / "data.bin", bytes);
  auto worker = NewWorker(Scratch / "data.bin", Floppy);
  // The source gets shorter while the split runs: piece .001 can't be filled.
  View.OnMessageText = "data.001 を保存しています。";
  View.OnMessage = [&] { std::filesystem::resize_file(Scratch / "data.bin", 2000000); };
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_NE(worker->FatalError(), "");
  EXPECT_EQ(worker->FPieces, std::vector<std::string>{"data.000"});
  EXPECT_EQ(test::FolderEntries(Dest), std::vector<std::string>{"data.000"});
  ExpectPieces(bytes, Floppy, {"data.000"});
}

// An exception thrown in a call made on the window's side ends the run; its text becomes
// FatalError, and only the piece finished before it stays.
TEST_F(WorkerCut, FailureInsideASynchronizedCallEndsTheRun) {
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 11));
  auto worker = NewWorker(Scratch / "data.bin", Floppy);
  View.OnMessageText = "data.001 を保存しています。";
  View.OnMessage = [] { throw std::runtime_error("the window went away"); };
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_EQ(worker->FatalError(), "the window went away");
  EXPECT_EQ(test::FolderEntries(Dest), std::vector<std::string>{"data.000"});
}

}  // namespace
}  // namespace tavrin
