// The split and join workers at the edges: a join target that is no regular
// file, a temporary folder that can't be written or is missing, a split rewriting the
// pieces a join is reading, and names that are not UTF-8.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::Floppy;

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class WorkerEdges : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(TempDir);
    WriteFile(A, MakeBytes(Floppy, 1));
    WriteFile(B, MakeBytes(84672, 2));
  }

  test::TScratch Scratch;
  const std::string TempDir = Scratch / "tmp";
  test::TEnvSetting Tmpdir{"TMPDIR", TempDir.c_str()};
  const std::string A = Scratch / "a.000", B = Scratch / "a.001";
  test::TWorkerRuns<> Runs;
};

TEST_F(WorkerEdges, JoinTargetThatIsNoRegularFileIsRefusedAndKept) {
  const std::string fifo = Scratch / "fifo", device = Scratch / "null", socket = Scratch / "socket";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket.size(), sizeof address.sun_path);
  socket.copy(address.sun_path, socket.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_symlink(fifo, Scratch / "link");
  struct TRow {
    const char* Label;
    std::string Target;
    std::string Node;  // what the error names and what must stay
    mode_t Kind;
  };
  std::vector<TRow> rows{{"a named pipe", fifo, fifo, S_IFIFO},
                         {"a socket", socket, socket, S_IFSOCK},
                         {"a link to a named pipe", Scratch / "link", fifo, S_IFIFO}};
  // A device of our own, like /dev/null (1:3), so that no real one is at stake.
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    rows.push_back({"a character device", device, device, S_IFCHR});
  } else {
    std::printf("[  SKIPPED ] a character device: mknod needs root\n");
  }
  const std::vector<std::string> before = FolderEntries(Scratch.Path());
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    auto worker = Runs.NewJoin({A, B}, row.Target);
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FatalError(), HasSubstr(row.Node + ": "));
    struct stat st {};
    ASSERT_EQ(::stat(row.Target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, row.Kind);
    EXPECT_EQ(FolderEntries(Scratch.Path()), before);
    EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
  }
  ::close(listener);
}

// A temporary folder on the target's mount that takes no new file gives way
// to the target's own folder: the join is made there, by rename, and nothing
// is left in either.
TEST_F(WorkerEdges, TempFolderThatCantBeWrittenGivesWayToTheTargetsFolder) {
  // Root passes permission bits: the folder is made immutable then.
  if (!Scratch.MakeReadOnly(TempDir)) GTEST_SKIP() << "can't make a folder read-only here (chattr)";
  const std::string target = Scratch / "joined";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) WriteFile(target, "old bytes");
    auto worker = Runs.NewJoin({A, B}, target);
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded) << worker->FatalError();
    EXPECT_TRUE(ReadFile(target) == ReadFile(A) + ReadFile(B));
    EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
    EXPECT_EQ(FolderEntries(Scratch.Path()), (std::vector<std::string>{"a.000", "a.001", "joined", "tmp"}));
  }
}

// Where the target's folder can't be written either, the data of an existing
// target would be made in the temporary folder: the failure names it, and
// the target keeps its bytes.
TEST_F(WorkerEdges, TempFolderThatCantBeWrittenIsNamedWhenTheTargetsFolderIsClosedToo) {
  const std::string closed = Scratch / "closed", target = closed + "/joined";
  std::filesystem::create_directory(closed);
  WriteFile(target, "old bytes");
  // Root is stopped only by an immutable folder; a user by its bits (the
  // folder stays open for reading, as one the user may not write).
  const bool root = ::geteuid() == 0;
  if (!Scratch.MakeReadOnly(TempDir) || (root ? !Scratch.MakeReadOnly(closed) : ::chmod(closed.c_str(), 0555) != 0)) {
    GTEST_SKIP() << "can't make a folder read-only here (chattr)";
  }
  auto worker = Runs.NewJoin({A, B}, target);
  ASSERT_TRUE(Runs.Run(*worker));
  if (!root) ::chmod(closed.c_str(), 0755);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(worker->FatalError(), HasSubstr("一時ファイル作成フォルダ（環境変数 TMPDIR）"));
  EXPECT_THAT(worker->FatalError(), HasSubstr(TempDir + ": "));
  EXPECT_EQ(ReadFile(target), "old bytes");
  EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
  EXPECT_EQ(FolderEntries(closed), std::vector<std::string>{"joined"});
}

// The temporary folder is asked for before the question about an incomplete
// set: without one the join can't happen, so nothing is asked.
TEST_F(WorkerEdges, MissingTempFolderComesBeforeTheQuestionAboutTheSet) {
  const std::string zeros(64, '0');
  WriteFile(Scratch / "a.sha256", zeros + "  a.000\n" + zeros + "  a.001\n" + zeros + "  a.002\n");
  test::TEnvSetting missing("TMPDIR", (Scratch / "no such folder").c_str());
  auto worker = Runs.NewJoin({A, B}, Scratch / "joined");
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(Runs.View.Log, ::testing::ElementsAre("Hide", HasSubstr("一時ファイル作成フォルダを確認できませんでした。"), "Show"));
  EXPECT_THAT(Runs.View.Answers, IsEmpty());
}

// Holds the worker at its first progress report after Arm(), until Release():
// the test acts with the worker stopped at a known byte.
class THoldingWindowThread : public test::TFakeWindowThread {
public:
  void Arm() { FArmed = true; }
  bool Held() {
    std::lock_guard lock(FHoldMutex);
    return FHeld;
  }
  void Release() {
    std::lock_guard lock(FHoldMutex);
    FReleased = true;
    FChanged.notify_all();
  }
  void Report(std::function<void()> call) override {
    if (FArmed.exchange(false)) {
      std::unique_lock lock(FHoldMutex);
      FHeld = true;
      test::TFakeWindowThread::Post([] {});  // wakes the pump, which then sees Held()
      FChanged.wait(lock, [this] { return FReleased; });
    }
    test::TFakeWindowThread::Report(std::move(call));
  }

private:
  std::atomic<bool> FArmed{false};
  std::mutex FHoldMutex;
  std::condition_variable FChanged;
  bool FHeld = false;
  bool FReleased = false;
};

TEST_F(WorkerEdges, JoinReadingThePiecesWhileASplitRewritesThemReadsEachPieceWhole) {
  const std::string oldBytes = MakeBytes(3000000, 3), newBytes = MakeBytes(3000000, 4);
  const std::string source = Scratch / "movie.avi", pieces = Scratch / "pieces";
  std::filesystem::create_directory(pieces);
  WriteFile(source, oldBytes);
  test::TWorkerRuns<> split;
  auto first = split.NewSplit(source, Floppy, pieces);
  ASSERT_TRUE(split.Run(*first));
  ASSERT_TRUE(first->FSucceeded);

  // The join is held with the first buffer block of movie.001 read (through
  // the buffer: the kernel would move the whole piece in one call).
  test::TWorkerRuns<THoldingWindowThread> join;
  const std::vector<std::string> names{"movie.000", "movie.001", "movie.002"};
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(pieces + "/" + name);
  auto joining = join.NewJoin(files, Scratch / "joined");
  joining->FCopyWay = os::TCopyWay::Buffer;
  join.View.OnMessageText = "movie.001 を結合しています。";
  join.View.OnMessage = [&] { join.Window.Arm(); };
  bool joined = false;
  joining->OnTerminate = [&](TThread*) { joined = true; };
  joining->Start();
  ASSERT_TRUE(join.Window.PumpUntil([&] { return join.Window.Held() || joined; }));
  ASSERT_FALSE(joined);

  // Meanwhile the source changes and is split again over the same pieces.
  WriteFile(source, newBytes);
  split.View.Answers = {IDYES, IDYES, IDYES};
  auto second = split.NewSplit(source, Floppy, pieces);
  ASSERT_TRUE(split.Run(*second));
  EXPECT_TRUE(second->FSucceeded);
  join.Window.Release();
  ASSERT_TRUE(join.Window.PumpUntil([&] { return joined; }));

  // movie.001 was open: read whole, old; movie.002 was opened after: whole, new.
  EXPECT_EQ(joining->FatalError(), "");
  EXPECT_TRUE(joining->FSucceeded);
  const auto piece = [](const std::string& bytes, std::size_t index) {
    return bytes.substr(index * static_cast<std::size_t>(Floppy), static_cast<std::size_t>(Floppy));
  };
  EXPECT_TRUE(ReadFile(Scratch / "joined") == piece(oldBytes, 0) + piece(oldBytes, 1) + piece(newBytes, 2));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(ReadFile(files[i]) == piece(newBytes, i)) << names[i];
  }
  EXPECT_EQ(FolderEntries(pieces), names);
  EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
}

TEST_F(WorkerEdges, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string bytes = MakeBytes(3000000, 5);
  const std::string source = Scratch / "bad\xff.bin", pieces = Scratch / "pieces", target = Scratch / "joined\xfe";
  std::filesystem::create_directory(pieces);
  WriteFile(source, bytes);
  auto split = Runs.NewSplit(source, Floppy, pieces);
  ASSERT_TRUE(Runs.Run(*split));
  EXPECT_EQ(split->FatalError(), "");
  const std::vector<std::string> names{"bad\xff.000", "bad\xff.001", "bad\xff.002"};
  EXPECT_EQ(split->FPieces, names);
  EXPECT_EQ(FolderEntries(pieces), names);

  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(pieces + "/" + name);
  auto join = Runs.NewJoin(files, target);
  ASSERT_TRUE(Runs.Run(*join));
  EXPECT_EQ(join->FatalError(), "");
  EXPECT_TRUE(join->FSucceeded);
  EXPECT_TRUE(ReadFile(target) == bytes);
  EXPECT_THAT(Runs.View.Log, ::testing::Contains("SetMessage bad\xff.001 を結合しています。"));
  EXPECT_EQ(FolderEntries(Scratch.Path()),
            (std::vector<std::string>{"a.000", "a.001", "bad\xff.bin", "joined\xfe", "pieces", "tmp"}));
}

}  // namespace
}  // namespace tavrin
