// The split and join workers on real file systems of their own: a tmpfs
// smaller than the data, FAT (no nameless files, no permission bits), a full
// disk, a read-only mount. Mounting needs root (as in CI); without it those
// cases are skipped with the reason.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "split/BatchText.h"
#include "platform/Os.h"
#include "support/Mount.h"
#include "support/Scratch.h"
#include "support/Shell.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"
#include "TestSystems.h"

namespace tavrin {
namespace {

using test::Floppy;
using test::Saving;
using test::ErrorBox;

// Room everywhere, as far as the free-space test can tell.
struct TPlentyOfRoom : os::TSystem {
  os::TFreeSpace FreeSpace(const std::string&) const override { return {std::int64_t{1} << 40, {}}; }
};

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string CantCreate = "ファイルを作成できませんでした。分割先のフォルダの属性や容量を確認してください。";

std::string SavingTo(const std::string& name) { return name + " に保存しています。"; }

// Files made with no name (O_TMPFILE) in this process, now: (inode, size).
std::vector<std::pair<ino_t, off_t>> OpenNamelessFiles() {
  std::vector<std::pair<ino_t, off_t>> files;
  for (const std::string& fd : FolderEntries("/proc/self/fd")) {
    struct stat st {};
    if (::stat(("/proc/self/fd/" + fd).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
      files.emplace_back(st.st_ino, st.st_size);
    }
  }
  return files;
}

// Files may not grow past `bytes` in this process while it lives: writes
// beyond fail with EFBIG (SIGXFSZ ignored), as on a disk that is full.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &FOldAction);
    const struct rlimit limit{bytes, FOld.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::sigaction(SIGXFSZ, &FOldAction, nullptr);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  struct rlimit FOld {};
  struct sigaction FOldAction {};
};

class WorkerFileSystems : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(TempDir);
    WriteFile(A, MakeBytes(Floppy, 1));
    WriteFile(B, MakeBytes(Floppy, 2));
    WriteFile(C, MakeBytes(84672, 3));
  }
  std::string Joined() const { return ReadFile(A) + ReadFile(B) + ReadFile(C); }

  test::TScratch Scratch;
  const std::string TempDir = Scratch / "tmp";
  test::TEnvSetting Tmpdir{"TMPDIR", TempDir.c_str()};
  const std::string A = Scratch / "data.000", B = Scratch / "data.001", C = Scratch / "data.002";
  const std::vector<std::string> Sources{A, B, C};
  test::TWorkerRuns<> Runs;
  // Declared last: unmounted before the scratch folder goes.
  std::unique_ptr<test::TMount> Mount;
};

TEST_F(WorkerFileSystems, JoinWithTmpdirOnATmpfsSmallerThanTheDataWritesItOnceBesideTheTarget) {
  std::string why;
  Mount = test::TMount::Tmpfs(Scratch / "small", "1m", why);
  if (!Mount) GTEST_SKIP() << why;
  test::TEnvSetting tmpdir("TMPDIR", Mount->Folder().c_str());
  const std::string target = Scratch / "joined";
  const std::int64_t total = 3000000;
  const std::int64_t tmpfsFree = os::FreeSpace(Mount->Folder()).Bytes;
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) WriteFile(target, "old bytes");
    // When the data is complete, it lies in one file with no name yet, and
    // the tmpfs holds nothing.
    std::vector<std::pair<ino_t, off_t>> nameless;
    std::optional<std::int64_t> freeThen;
    Runs.View.OnMessageText = SavingTo("joined");
    Runs.View.OnMessage = [&] {
      nameless = OpenNamelessFiles();
      freeThen = os::FreeSpace(Mount->Folder()).Bytes;
    };
    auto worker = Runs.NewJoin(Sources, target);
    ASSERT_TRUE(Runs.Run(*worker));

    EXPECT_EQ(worker->FatalError(), "");
    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_TRUE(ReadFile(target) == Joined());
    EXPECT_EQ(freeThen, tmpfsFree);
    // That file became the target: linked, not copied again.
    ASSERT_EQ(nameless.size(), 1u);
    EXPECT_EQ(nameless[0].second, total);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, nameless[0].first);
    EXPECT_THAT(FolderEntries(Mount->Folder()), IsEmpty());
    EXPECT_EQ(FolderEntries(Scratch.Path()),
              (std::vector<std::string>{"data.000", "data.001", "data.002", "joined", "small", "tmp"}));
  }
}

// FAT: no nameless files (the named temporary is used for real) and no
// permission bits.
class WorkerOnFat : public WorkerFileSystems {
protected:
  void SetUp() override {
    WorkerFileSystems::SetUp();
    std::string why;
    Mount = test::TMount::NewImage(Scratch / "fat.img", "vfat", 16, Scratch / "fat", "", why);
    if (!Mount) GTEST_SKIP() << why;
    const int fd = ::open(Mount->Folder().c_str(), O_TMPFILE | O_RDWR, 0666);
    if (fd >= 0) ::close(fd);
    ASSERT_LT(fd, 0) << Mount->Type() << " takes nameless files: the fallback would not be tested";
  }
};

TEST_F(WorkerOnFat, JoinMakesOrReplacesTheTargetThroughANamedTemporary) {
  const std::string target = Mount->Folder() + "/joined.bin";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) WriteFile(target, "old bytes");
    std::vector<std::string> meanwhile;
    Runs.View.OnMessageText = SavingTo("joined.bin");
    Runs.View.OnMessage = [&] { meanwhile = FolderEntries(Mount->Folder()); };
    auto worker = Runs.NewJoin(Sources, target);
    ASSERT_TRUE(Runs.Run(*worker));

    EXPECT_EQ(worker->FatalError(), "");
    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_TRUE(ReadFile(target) == Joined());
    // The data was complete under a temporary name of the rule, beside the target.
    const auto temporary = std::find_if(meanwhile.begin(), meanwhile.end(), test::IsTemporaryName);
    EXPECT_NE(temporary, meanwhile.end()) << ::testing::PrintToString(meanwhile);
    EXPECT_EQ(FolderEntries(Mount->Folder()), std::vector<std::string>{"joined.bin"});
    EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
  }
}

TEST_F(WorkerOnFat, SplitWritesWholePiecesAndNothingElse) {
  const std::string bytes = MakeBytes(3000000, 4);
  WriteFile(Scratch / "movie.avi", bytes);
  auto worker = Runs.NewSplit(Scratch / "movie.avi", Floppy, Mount->Folder());
  ASSERT_TRUE(Runs.Run(*worker));

  EXPECT_EQ(worker->FatalError(), "");
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_EQ(FolderEntries(Mount->Folder()), (std::vector<std::string>{"movie.000", "movie.001", "movie.002"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(ReadFile(Mount->Folder() + "/movie.00" + std::to_string(i)) ==
                bytes.substr(i * static_cast<std::size_t>(Floppy), static_cast<std::size_t>(Floppy)))
        << i;
  }
}

// The destination fills up during the copy: a small tmpfs (root), or a file
// size limit on this process (any user). The free-space question is answered
// yes, as when another program takes the room meanwhile.
enum class TFull { Tmpfs, FileSizeLimit };

class WorkerOnFullDisk : public WorkerFileSystems, public ::testing::WithParamInterface<TFull> {
protected:
  // The folder that fills up; empty after GTEST_SKIP.
  std::string FullFolder() {
    if (GetParam() == TFull::FileSizeLimit) {
      std::filesystem::create_directory(Scratch / "out");
      return Scratch / "out";
    }
    std::string why;
    Mount = test::TMount::Tmpfs(Scratch / "out", "2m", why);
    if (!Mount) return {};
    return Mount->Folder();
  }
  // Room for one floppy piece, not two; or files of at most 1,000,000 bytes.
  std::unique_ptr<TFileSizeLimit> Fill() {
    return GetParam() == TFull::FileSizeLimit ? std::make_unique<TFileSizeLimit>(1000000) : nullptr;
  }
  int Reason() const { return GetParam() == TFull::FileSizeLimit ? EFBIG : ENOSPC; }
};

INSTANTIATE_TEST_SUITE_P(Both, WorkerOnFullDisk, ::testing::Values(TFull::Tmpfs, TFull::FileSizeLimit),
                         [](const ::testing::TestParamInfo<TFull>& row) {
                           return row.param == TFull::Tmpfs ? "SmallTmpfs" : "FileSizeLimit";
                         });

TEST_P(WorkerOnFullDisk, SplitFailsNamingThePieceAndLeavesNoPartOfIt) {
  const std::string folder = FullFolder();
  if (folder.empty()) GTEST_SKIP() << "a small tmpfs needs root";
  const std::string bytes = MakeBytes(3000000, 5);
  WriteFile(Scratch / "movie.avi", bytes);
  auto worker = Runs.NewSplit(Scratch / "movie.avi", Floppy, folder);
  const TPlentyOfRoom plenty;  // the full disk is met by the writes, not foreseen
  worker->FSystem = &plenty;
  {
    const auto full = Fill();
    ASSERT_TRUE(Runs.Run(*worker));
  }
  // The tmpfs takes movie.000 whole; under the size limit no piece fits.
  const std::string failed = GetParam() == TFull::Tmpfs ? "movie.001" : "movie.000";
  const std::vector<std::string> whole =
      GetParam() == TFull::Tmpfs ? std::vector<std::string>{"movie.000"} : std::vector<std::string>{};
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(worker->FatalError(), HasSubstr(folder + "/" + failed + ": " + test::ShownReason(Reason())));
  EXPECT_EQ(worker->FPieces, whole);
  EXPECT_EQ(FolderEntries(folder), whole);
  if (!whole.empty()) {
    EXPECT_TRUE(ReadFile(folder + "/movie.000") == bytes.substr(0, Floppy));
  }
  EXPECT_TRUE(ReadFile(Scratch / "movie.avi") == bytes);
}

TEST_P(WorkerOnFullDisk, JoinFailsNamingTheTargetWhichKeepsItsBytes) {
  const std::string folder = FullFolder();
  if (folder.empty()) GTEST_SKIP() << "a small tmpfs needs root";
  const std::string target = folder + "/joined.bin";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    const std::string old = MakeBytes(100000, 6);
    if (existing) WriteFile(target, old);
    auto worker = Runs.NewJoin(Sources, target);
    {
      const auto full = Fill();
      ASSERT_TRUE(Runs.Run(*worker));
    }
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FatalError(), HasSubstr(target + ": " + test::ShownReason(Reason())));
    EXPECT_EQ(FolderEntries(folder), existing ? std::vector<std::string>{"joined.bin"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_TRUE(ReadFile(target) == old);
    }
    EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
  }
}

// A target in a bind mount of TMPDIR's file system (containers and private
// temporary folders look like this): the same device, but another mount, so
// a file made in TMPDIR could never be renamed over the target. The data is
// made beside the target, which is then replaced by rename (a new inode), not
// written in place.
TEST_F(WorkerFileSystems, ATargetInABindMountOfTheTempFoldersFileSystemIsReplacedByRename) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  std::filesystem::create_directory(Scratch / "shown");
  std::filesystem::create_directory(Scratch / "bound");
  if (std::system(("mount --bind '" + Scratch / "shown" + "' '" + Scratch / "bound" + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "mount --bind refused here";
  }
  struct TUnmount {
    std::string Folder;
    ~TUnmount() { EXPECT_EQ(std::system(("umount '" + Folder + "'").c_str()), 0); }
  } unmount{Scratch / "bound"};
  const std::string target = Scratch / "bound/joined.bin";
  WriteFile(target, "old bytes");
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  auto worker = Runs.NewJoin(Sources, target);
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded) << worker->FatalError();
  EXPECT_TRUE(ReadFile(target) == Joined());
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(FolderEntries(Scratch / "bound"), std::vector<std::string>{"joined.bin"});
  EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
}

// A file-size limit (ulimit -f, here prlimit) met while tavrin-bench writes
// the .sha256 after whole pieces: an ordinary write error with its reason,
// not an end by SIGXFSZ; the temporary goes (on FAT a named one), the .crc
// is written, and the exit status 3 says the pieces are whole but a
// checksum file is not.
TEST_F(WorkerFileSystems, AFileSizeLimitOnAChecksumFileIsAWriteErrorOfTheTool) {
  if (std::system("prlimit -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit here";
  const std::string bytes = MakeBytes(20 * 200, 34);  // 20 pieces: a .sha256 of 1,500 bytes
  WriteFile(Scratch / "data.bin", bytes);
  const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  std::vector<std::pair<std::string, std::string>> folders{{"here", Scratch / "out"}};
  std::filesystem::create_directory(Scratch / "out");
  std::string why;
  Mount = test::TMount::NewImage(Scratch / "fat.img", "vfat", 16, Scratch / "fat", "", why);
  if (Mount)
    folders.emplace_back("FAT: named temporaries", Mount->Folder());
  else
    std::printf("[  SKIPPED ] on FAT: %s\n", why.c_str());
  for (const auto& [label, folder] : folders) {
    SCOPED_TRACE(label);
    const std::string errors = Scratch / "errors.txt";
    const int status = std::system(("prlimit --fsize=1000 " + test::InJapanese(bench) + " split '" + Scratch / "data.bin" + "' 200 '" +
                                    folder + "' 2>'" + errors + "'")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_THAT(ReadFile(errors), HasSubstr(folder + "/data.sha256: " + test::ShownReason(EFBIG)));
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "data.%03d", i);
      expected.push_back(name);
      EXPECT_TRUE(ReadFile(folder + "/" + name) == bytes.substr(static_cast<std::size_t>(i) * 200, 200)) << name;
    }
    expected.push_back("data.crc");
    EXPECT_EQ(FolderEntries(folder), expected);
  }
}

// A join target that is written in place (it has a second hard link) on a
// disk without room for the longer new data: the join fails with the no-room
// reason before a byte of the old file is overwritten. The in-place pass
// reserves its blocks; where the file system refuses reserving (a failure
// injected into fallocate by strace, in tavrin-bench) the free space is
// compared instead.
TEST_F(WorkerFileSystems, AJoinWrittenInPlaceThatCantFitLeavesTheOldFile) {
  std::string why;
  Mount = test::TMount::Tmpfs(Scratch / "out", "2m", why);
  if (!Mount) GTEST_SKIP() << why;
  const std::string target = Mount->Folder() + "/joined.bin", other = Mount->Folder() + "/other name";
  const std::string old = MakeBytes(500000, 31);
  const std::string x = Scratch / "x.000", y = Scratch / "x.001";
  WriteFile(x, MakeBytes(700000, 32));
  WriteFile(y, MakeBytes(600000, 33));
  const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  const bool haveStrace = std::system("strace -V >/dev/null 2>&1") == 0;
  for (const bool injected : {false, true}) {
    SCOPED_TRACE(injected ? "no reservation: free space compared" : "blocks reserved");
    if (injected && !haveStrace) {
      std::printf("[  SKIPPED ] the file system that can't reserve: no strace here\n");
      continue;
    }
    std::filesystem::remove(other);
    WriteFile(target, old);
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    std::string failure;
    if (injected) {
      const std::string errors = Scratch / "errors.txt";
      const int status = std::system(("strace -f -qq -o /dev/null -e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP " +
                                      test::InJapanese(bench) + " join '" + target + "' '" + x + "' '" + y + "' 2>'" + errors + "'")
                                         .c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      failure = ReadFile(errors);
    } else {
      auto worker = Runs.NewJoin({x, y}, target);
      ASSERT_TRUE(Runs.Run(*worker));
      EXPECT_FALSE(worker->FSucceeded);
      failure = worker->FatalError();
    }
    EXPECT_THAT(failure, HasSubstr(target + ": " + test::ShownReason(ENOSPC)));
    EXPECT_TRUE(ReadFile(target) == old);
    EXPECT_TRUE(ReadFile(other) == old);
    EXPECT_EQ(FolderEntries(Mount->Folder()), (std::vector<std::string>{"joined.bin", "other name"}));
    EXPECT_THAT(FolderEntries(TempDir), IsEmpty());
  }
}

// Where a piece can't be made, the box names the piece and the reason, and
// nothing is written.
TEST_F(WorkerFileSystems, PieceThatCantBeCreatedIsNamedInTheBox) {
  const std::string longName(255, 'n');  // no extension: its pieces are 259 bytes long
  WriteFile(Scratch / longName, MakeBytes(3000000, 7));
  WriteFile(Scratch / "movie.avi", MakeBytes(3000000, 8));
  struct TRow {
    const char* Label;
    std::string Source;
    std::string Folder;
    std::string Piece;
    int Reason;
  };
  std::vector<TRow> rows{
      {"a piece name over 255 bytes", Scratch / longName, Scratch / "out", longName + ".000", ENAMETOOLONG},
      {"a folder this user may not write", Scratch / "movie.avi", Scratch / "locked", "movie.000",
       ::geteuid() == 0 ? EPERM : EACCES}};
  std::filesystem::create_directory(Scratch / "out");
  std::filesystem::create_directory(Scratch / "locked");
  ASSERT_TRUE(Scratch.MakeReadOnly(Scratch / "locked"));
  std::string why;
  Mount = test::TMount::Tmpfs(Scratch / "ro", "4m", why);
  if (Mount && Mount->Remount("ro")) {
    rows.push_back({"a read-only mount", Scratch / "movie.avi", Mount->Folder(), "movie.000", EROFS});
  } else {
    std::printf("[  SKIPPED ] a read-only mount: %s\n", Mount ? "remount refused" : why.c_str());
  }
  const test::TNamedTemporaries namedTemporaries;
  for (const bool named : {false, true}) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(std::string(row.Label) + (named ? ", named temporaries" : ""));
      Runs.View.Log.clear();
      auto worker = Runs.NewSplit(row.Source, Floppy, row.Folder);
      if (named) worker->FSystem = &namedTemporaries;
      ASSERT_TRUE(Runs.Run(*worker));
      EXPECT_FALSE(worker->FSucceeded);
      EXPECT_EQ(worker->FatalError(), "");
      EXPECT_THAT(Runs.View.Log, ElementsAre(Saving(row.Piece), "Hide",
                                             ErrorBox(CantCreate + "\n" + row.Folder + "/" + row.Piece + ": " +
                                                      test::ShownReason(row.Reason)),
                                             "Show"));
      EXPECT_THAT(FolderEntries(row.Folder), IsEmpty());
    }
  }
}

// Writes `bytes` to `path` and waits until the file and its name are on the disk.
void WriteDurably(const std::string& path, const std::string& bytes) {
  WriteFile(path, bytes);
  for (const std::string& each : {path, std::filesystem::path(path).parent_path().string()}) {
    const int fd = ::open(each.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << each;
    EXPECT_EQ(::fsync(fd), 0) << each;
    ::close(fd);
  }
}

// A power loss right after a join replaced a target. The disk is the image
// file of a loop device: a copy of it holds what the file system had sent to
// the disk, which is what a power loss keeps. Another program's fsync just
// before commits the file system's journal, and with it the rename. ext4 is
// mounted without its rename heuristic (noauto_da_alloc), as XFS behaves.
TEST_F(WorkerFileSystems, PowerLossAfterAJoinReplacedATargetKeepsTheOldOrTheNewBytes) {
  std::string why;
  Mount = test::TMount::NewImage(Scratch / "disk.img", "ext4", 32, Scratch / "disk", "noauto_da_alloc", why);
  if (!Mount) GTEST_SKIP() << why;
  const std::string target = Mount->Folder() + "/joined.bin";
  const std::string old = MakeBytes(100000, 9);
  WriteDurably(target, old);

  auto worker = Runs.NewJoin(Sources, target);
  ASSERT_TRUE(Runs.Run(*worker));
  ASSERT_TRUE(worker->FSucceeded) << worker->FatalError();
  WriteDurably(Mount->Folder() + "/other", "another program's file");
  std::filesystem::copy_file(Scratch / "disk.img", Scratch / "after.img");

  const auto after = test::TMount::Image(Scratch / "after.img", Scratch / "after", "", why);
  ASSERT_TRUE(after) << why;
  const std::string kept = ReadFile(after->Folder() + "/joined.bin");
  EXPECT_TRUE(kept == old || kept == Joined()) << kept.size() << " bytes";
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A limit that falls inside the very last write of a piece, a joined file or
// a batch file: the short write is no complete file, and nothing is named.
TEST_F(WorkerFileSystems, ALimitInsideTheLastWriteLeavesNoFile) {
  const std::string out = Scratch / "out";
  std::filesystem::create_directory(out);
  WriteFile(Scratch / "movie.avi", MakeBytes(Floppy, 9));
  {
    SCOPED_TRACE("piece");
    auto worker = Runs.NewSplit(Scratch / "movie.avi", Floppy, out);
    worker->FCopyWay = os::TCopyWay::Buffer;
    {
      const TFileSizeLimit limit(Floppy - 100);
      ASSERT_TRUE(Runs.Run(*worker));
    }
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FatalError(), HasSubstr(out + "/movie.000: " + test::ShownReason(EFBIG)));
    EXPECT_THAT(FolderEntries(out), IsEmpty());
  }
  {
    SCOPED_TRACE("joined file");
    auto worker = Runs.NewJoin(Sources, out + "/joined");
    worker->FCopyWay = os::TCopyWay::Buffer;
    {
      const TFileSizeLimit limit(static_cast<rlim_t>(Joined().size() - 100));
      ASSERT_TRUE(Runs.Run(*worker));
    }
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(worker->FatalError(), HasSubstr(out + "/joined: " + test::ShownReason(EFBIG)));
    EXPECT_THAT(FolderEntries(out), IsEmpty());
  }
  {
    SCOPED_TRACE("batch file");
    const std::string text(300, 'x');
    std::string message;
    {
      const TFileSizeLimit limit(text.size() - 5);
      message = SaveBatchFile(out + "/movie.bat", text);
    }
    EXPECT_THAT(message, HasSubstr(out + "/movie.bat: " + test::ShownReason(EFBIG)));
    EXPECT_THAT(FolderEntries(out), IsEmpty());
  }
}

}  // namespace
}  // namespace tavrin
