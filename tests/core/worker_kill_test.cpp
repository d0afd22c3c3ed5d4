// A split or a join ended by a signal in the middle of its copy: nothing of
// ours is left, every piece under its name is whole, and an existing target
// keeps its bytes. The worker runs in a child process (worker_child.cpp),
// held at a chosen block of the copy.

#include <filesystem>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Copy.h"
#include "platform/TempName.h"
#include "support/Mount.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"

namespace tavrin {
namespace {

using test::Floppy;

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;

// The child's reports: one with each file's line, then one per buffer block.
constexpr std::int64_t BlocksPerFloppy =
    (Floppy + static_cast<std::int64_t>(os::CopyBufferSize) - 1) / static_cast<std::int64_t>(os::CopyBufferSize);
const std::string FirstBlockOfSecondFile = std::to_string(1 + BlocksPerFloppy + 1 + 1);

// Starts the child, waits until it is held in the copy, sends `signal` and
// returns how it ended (a waitpid status).
int RunAndSignal(const std::vector<std::string>& args, int signal) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  std::string program = test::ProgramOfTheBuild("tavrin_worker_child", TAVRIN_WORKER_CHILD);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  EXPECT_EQ(line, "ready") << "the child ended before the chosen point";
  ::kill(child, signal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

void ExpectEndedBy(int status, int signal) {
  if (signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  } else {
    // The program's own end: its temporaries removed, then exit 128 + signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
  }
}

struct TKillCase {
  const char* Label;
  int Signal;
  const char* Temporaries;  // "nameless" (O_TMPFILE) or "named" (as on FAT)
};

// SIGKILL can't be caught: a named temporary would stay, which is why the
// program makes nameless files wherever the file system allows.
const TKillCase KillCases[] = {
    {"SIGKILL", SIGKILL, "nameless"},
    {"SIGTERM", SIGTERM, "nameless"},
    {"SIGTERM, named temporaries", SIGTERM, "named"},
    {"SIGINT, named temporaries", SIGINT, "named"},
    {"SIGHUP, named temporaries", SIGHUP, "named"},
};

TEST(WorkerKill, SplitLeavesOnlyWholePieces) {
  const std::string bytes = MakeBytes(3000000, 21);
  for (const TKillCase& c : KillCases) {
    SCOPED_TRACE(c.Label);
    test::TScratch scratch;
    WriteFile(scratch / "data.bin", bytes);
    ::mkdir((scratch / "out").c_str(), 0755);
    // Held after the first block of data.001: data.001 half written.
    const int status = RunAndSignal({"split", FirstBlockOfSecondFile, c.Temporaries, scratch / "data.bin", std::to_string(Floppy),
                                     scratch / "out"}, c.Signal);
    ExpectEndedBy(status, c.Signal);
    EXPECT_EQ(FolderEntries(scratch / "out"), std::vector<std::string>{"data.000"});
    EXPECT_TRUE(ReadFile(scratch / "out/data.000") == bytes.substr(0, Floppy));
    EXPECT_TRUE(ReadFile(scratch / "data.bin") == bytes);
  }
}

TEST(WorkerKill, JoinLeavesTheTargetAndNoTemporary) {
  for (const TKillCase& c : KillCases) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.Label) + (existing ? ", existing target" : ", new target"));
      test::TScratch scratch;
      ::mkdir((scratch / "tmp").c_str(), 0755);
      test::TEnvSetting tmpdir("TMPDIR", (scratch / "tmp").c_str());
      WriteFile(scratch / "a", MakeBytes(Floppy, 1));
      WriteFile(scratch / "b", MakeBytes(Floppy, 2));
      if (existing) WriteFile(scratch / "joined", "old bytes");
      // Held after the first block of b, the whole of a written.
      const int status = RunAndSignal({"join", FirstBlockOfSecondFile, c.Temporaries, scratch / "joined", scratch / "a", scratch / "b"},
                                      c.Signal);
      ExpectEndedBy(status, c.Signal);
      EXPECT_EQ(FolderEntries(scratch / "tmp"), std::vector<std::string>{});
      std::vector<std::string> expected{"a", "b", "tmp"};
      if (existing) expected.insert(expected.begin() + 2, "joined");
      EXPECT_EQ(FolderEntries(scratch.Path()), expected);
      if (existing) {
        EXPECT_EQ(ReadFile(scratch / "joined"), "old bytes");
      }
    }
  }
}

// The command-line tool ends on SIGTERM as the program does: on FAT (through
// FUSE, where pieces get a temporary name while they are written) the
// temporary of the piece it was writing goes, and it exits with 128 + 15.
TEST(WorkerKill, TheCommandLineToolRemovesItsTemporaryOnSigterm) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer takes the signals of the instrumented tool and hands them
  // on later, from its own runtime; the clean-up is checked in the other builds.
  GTEST_SKIP() << "the tool's signals go through ThreadSanitizer's runtime in this build";
#endif
  test::TScratch scratch;
  std::string why;
  const auto mount = test::TMount::NewImage(scratch / "fat.img", "vfat", 96, scratch / "fat", "", why);
  if (!mount) GTEST_SKIP() << why;
  WriteFile(scratch / "movie.avi", MakeBytes(48 << 20, 3));
  const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(bench.c_str(), bench.c_str(), "split", (scratch / "movie.avi").c_str(), "100000000",
            mount->Folder().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the piece is being written under its temporary name.
  bool writing = false;
  for (int i = 0; i < 2000 && !writing; ++i) {
    for (const std::string& name : FolderEntries(mount->Folder())) {
      if (os::IsTemporaryName(name)) writing = true;
    }
    if (!writing) ::usleep(5000);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(writing) << "the piece was never seen while written";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  for (const std::string& name : FolderEntries(mount->Folder())) EXPECT_FALSE(os::IsTemporaryName(name)) << name;
  // The file was still open when its name went: FUSE keeps it as a hidden
  // file until its daemon hears of the last close, which may take a while on
  // a busy machine. What is on the disk counts: the file system unmounted
  // (its daemon ended, the image written), then mounted again.
  const std::string type = mount->Type() == "fuse.fusefat" ? "vfat" : mount->Type();
  ASSERT_TRUE(mount->Unmount());
  const auto again = test::TMount::Again(scratch / "fat.img", type, scratch / "fat", why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(FolderEntries(again->Folder()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrin
