// The workers on the disks and files users meet: a full floppy written
// again, a removable disk pulled at the disk-change question, a /proc file
// joined, a destination folder that vanishes, a FIFO among the sources.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Os.h"
#include "support/Mount.h"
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

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A removable disk is the one mounted at the start; when that disk is gone
// from the folder (unmounted), the folder is on the system disk and not
// removable, as the system would say of a pulled stick.
struct TRemovableDisk : os::TSystem {
  std::optional<std::uint64_t> Disk;  // none: any folder counts as removable
  bool IsRemovable(const std::string& folder) const override { return !Disk || os::DiskOf(folder) == Disk; }
};

class WorkerLayer : public ::testing::Test {
protected:
  test::TScratch Scratch;
  test::TWorkerRuns<> Runs;
  std::unique_ptr<test::TMount> Mount;  // declared last: unmounted before the scratch folder goes
};

// Writing a full floppy again: the old piece's room is all the room there is,
// so the piece the user agreed to replace goes first and the new one fits.
TEST_F(WorkerLayer, AFullFloppyIsWrittenAgain) {
  std::string why;
  Mount = test::TMount::Tmpfs(Scratch / "floppy", "1500k", why);
  if (!Mount) GTEST_SKIP() << why;
  WriteFile(Mount->Folder() + "/floppy.000", MakeBytes(Floppy, 1));
  const std::string bytes = MakeBytes(Floppy, 2);
  WriteFile(Scratch / "floppy.bin", bytes);
  ASSERT_LT(os::FreeSpace(Mount->Folder()).Bytes, Floppy);
  for (const bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "removable disk" : "fixed disk");
    Runs.View.Log.clear();
    Runs.View.Answers = {IDYES};
    const TRemovableDisk disk;
    auto worker = Runs.NewSplit(Scratch / "floppy.bin", Floppy, Mount->Folder());
    worker->FRemovable = removable;
    worker->FSystem = &disk;
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_EQ(worker->FatalError(), "");
    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_THAT(Runs.View.Log, ElementsAre(Saving("floppy.000"), "Hide", OverwriteBox("floppy.000"), "Show"));
    EXPECT_TRUE(ReadFile(Mount->Folder() + "/floppy.000") == bytes);
    EXPECT_EQ(FolderEntries(Mount->Folder()), std::vector<std::string>{"floppy.000"});
  }
}

// The stick is pulled at the disk-change question and OK pressed: its mount
// point is now a folder of the system disk, which gets no piece; the question
// comes again.
TEST_F(WorkerLayer, APulledDiskIsNoPlaceForPieces) {
  std::string why;
  Mount = test::TMount::NewImage(Scratch / "stick.img", "ext4", 4, Scratch / "stick", "", why);
  if (!Mount) GTEST_SKIP() << why;
  const std::string folder = Mount->Folder();
  TRemovableDisk disk;
  disk.Disk = os::DiskOf(folder);
  WriteFile(Scratch / "movie.avi", MakeBytes(8 * Floppy, 3));
  auto worker = Runs.NewSplit(Scratch / "movie.avi", Floppy, folder);
  worker->FRemovable = true;
  worker->FSystem = &disk;
  std::vector<std::string> written;
  Runs.View.Answers = {IDOK, IDCANCEL};
  Runs.View.OnBox = [&](const std::string&) {
    if (!Mount) return;
    for (const std::string& name : FolderEntries(folder)) {
      if (name != "lost+found") written.push_back(name);
    }
    Mount.reset();  // pulled
  };
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(written, ::testing::Not(IsEmpty()));  // the stick took some pieces first
  EXPECT_EQ(worker->FPieces, written);
  EXPECT_THAT(FolderEntries(folder), IsEmpty());
  // Asked again after OK, of the same piece.
  const std::string piece = "movie.00" + std::to_string(written.size());
  EXPECT_EQ(std::count(Runs.View.Log.begin(), Runs.View.Log.end(), DiskChangeBox(piece)), 2);
  EXPECT_THAT(Runs.View.Answers, IsEmpty());
}

// A /proc file has no length in its status: it is joined with its content.
TEST_F(WorkerLayer, AProcFileIsJoinedWithItsContent) {
  std::ifstream version("/proc/version");
  const std::string content((std::istreambuf_iterator<char>(version)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(content.empty());
  ASSERT_EQ(os::SizeOf("/proc/version"), 0);
  WriteFile(Scratch / "after", "after");
  auto worker = Runs.NewJoin({"/proc/version", Scratch / "after"}, Scratch / "joined");
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_EQ(worker->FatalError(), "");
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_EQ(ReadFile(Scratch / "joined"), content + "after");
}

// A destination that can't be asked for its free space is named with the
// reason, not taken for a full disk.
TEST_F(WorkerLayer, AFolderThatCantBeAskedIsNamedWithItsReason) {
  WriteFile(Scratch / "data.bin", MakeBytes(3000000, 4));
  std::string deep = Scratch / "deep";
  while (deep.size() <= 4096) deep += "/" + std::string(200, 'd');
  struct TRow {
    const char* Label;
    std::string Folder;
    bool RemovedAtTheSecondPiece;
    int Reason;
  };
  const TRow rows[] = {
      {"removed between pieces", Scratch / "out", true, ENOENT},
      {"a path over 4096 bytes", deep, false, ENAMETOOLONG},
  };
  std::filesystem::create_directory(Scratch / "out");
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    Runs.View.Log.clear();
    Runs.View.OnMessageText = row.RemovedAtTheSecondPiece ? "data.001 を保存しています。" : "";
    Runs.View.OnMessage = [&] { std::filesystem::remove_all(Scratch / "out"); };
    auto worker = Runs.NewSplit(Scratch / "data.bin", Floppy, row.Folder);
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_EQ(Runs.View.Log.back(), "Show");
    EXPECT_EQ(Runs.View.Log[Runs.View.Log.size() - 2],
              ErrorBox("分割先のフォルダの空き容量を確認できませんでした。\n" + row.Folder + ": " +
                       test::ShownReason(row.Reason)));
  }
}

// A FIFO among the sources is no file to join: named, with that reason, and
// nothing written.
TEST_F(WorkerLayer, AFifoSourceIsNamedAsNoRegularFile) {
  WriteFile(Scratch / "a", "a");
  ASSERT_EQ(::mkfifo((Scratch / "fifo").c_str(), 0600), 0);
  WriteFile(Scratch / "joined", "old");
  auto worker = Runs.NewJoin({Scratch / "a", Scratch / "fifo"}, Scratch / "joined");
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(worker->FatalError(),
              HasSubstr(Scratch / "fifo" + ": 通常のファイルではありません（デバイス、FIFO またはソケット）。"));
  EXPECT_EQ(ReadFile(Scratch / "joined"), "old");
}

}  // namespace
}  // namespace tavrin
