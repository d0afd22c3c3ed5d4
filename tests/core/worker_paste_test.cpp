// The join worker on real files in a scratch folder, with the temporary
// folder (TMPDIR) on the same file system as the target or on another one.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MyThread.h"
#include "FakeWindowThread.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds the log line the worker sends as it starts on a source: "SetMessage", the source's bare
// file name, then the joining phrase. The tests compare whole logs against these strings, so the
// text has to match the worker's message character for character.
std::string Joining(const std::string& name) { return "SetMessage " + name + " を結合しています。"; }
// The matching line for the last step, when the joined bytes are saved under the target's bare
// name. In a full run it comes after every source's line.
std::string SavingTo(const std::string& name) { return "SetMessage " + name + " に保存しています。"; }

// Says where TMPDIR points for a run. It is either a folder inside the scratch folder, or a
// scratch folder on /dev/shm, so that the temporary file has to cross file systems to reach the
// target.
enum class TTempPlace { SameFileSystem, OtherFileSystem };

class WorkerPaste : public ::testing::TestWithParam<TTempPlace> {
protected:
  void SetUp() override {
    if (GetParam() == TTempPlace::OtherFileSystem) {
      struct stat shm {}, here {};
      // A second file system counts as present only when /dev/shm and the scratch folder both stat
      // and report different st_dev values. If they share a device, the run would repeat the
      // same-file-system case, so it is skipped.
      if (::stat("/dev/shm", &shm) != 0 || ::stat(Scratch.Path().c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second file system (/dev/shm) for the temporary folder";
      }
      // Kept in a member so the /dev/shm folder outlives every step that uses TempDir.
      FOtherScratch = std::make_unique<test::TScratch>("/dev/shm");
      TempDir = FOtherScratch->Path();
    } else {
      TempDir = Scratch / "tmp";
      std::filesystem::create_directory(TempDir);
    }
    // Set only after TempDir exists, so the worker is handed a folder that is there. A skipped run
    // returns before this line and leaves TMPDIR unset.
    FTmpdir.emplace("TMPDIR", TempDir.c_str());
    // Two sources of 1457664 bytes and a short third of 84672 bytes, each from a different seed.
    // Joining them in the wrong order changes the bytes compared.
    WriteFile(A, MakeBytes(1457664, 1));
    WriteFile(B, MakeBytes(1457664, 2));
    WriteFile(C, MakeBytes(84672, 3));
  }

  std::unique_ptr<TPasteThread> NewWorker(const std::vector<std::string>& files, const std::string& target) {
    return Runs.NewJoin(files, target);
  }

  // An ASSERT in a helper returns only from the helper, so a test that called it goes on to its
  // own checks.
  void RunToEnd(TPasteThread& worker) { ASSERT_TRUE(Runs.Run(worker)) << "the worker did not end"; }

  // No temporary file of the run is left, in TMPDIR or beside the target.
  void ExpectNoTemporaryFiles() {
    // TempDir starts empty, so any entry here is a leftover of the run. Files beside the target
    // are checked by name instead, since the sources and the target share that folder.
    EXPECT_THAT(test::FolderEntries(TempDir), IsEmpty());
    for (const std::string& name : test::FolderEntries(Scratch.Path())) {
      EXPECT_FALSE(test::IsTemporaryName(name)) << name;
    }
  }

  test::TScratch Scratch;
  std::unique_ptr<test::TScratch> FOtherScratch;
  std::string TempDir;
  const std::string A = Scratch / "a.000", B = Scratch / "a.001", C = Scratch / "a.002";
  const std::string Target = Scratch / "out.bin";
  test::TWorkerRuns<> Runs;
  test::TScriptedView& View = Runs.View;

private:
  // Optional so the setting is made in SetUp, once TempDir is chosen, and not at all when the run
  // is skipped.
  std::optional<test::TEnvSetting> FTmpdir;
};

INSTANTIATE_TEST_SUITE_P(TempFolder, WorkerPaste,
                         ::testing::Values(TTempPlace::SameFileSystem, TTempPlace::OtherFileSystem),
                         [](const ::testing::TestParamInfo<TTempPlace>& place) {
                           // Gives each instantiation a readable suffix in the test names.
                           return place.param == TTempPlace::SameFileSystem ? "SameFileSystem" : "OtherFileSystem";
                         });

TEST_P(WorkerPaste, JoinsTheSourcesInListOrder) {
  // A zero-byte source adds no bytes, yet the log still expects its own joining line.
  const std::string empty = Scratch / "empty";
  WriteFile(empty, "");
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    bool TargetExists;
  } cases[] = {
      {"three pieces into a new target", {A, B, C}, false},
      {"the same path twice", {C, A, C}, false},
      {"a zero-byte source", {A, empty, C}, false},
      {"an existing target is replaced", {A, B, C}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the previous case's output, so only the case that writes "old target" starts with an
    // existing target.
    std::filesystem::remove(Target);
    if (c.TargetExists) WriteFile(Target, "old target");
    View.Log.clear();
    std::string expected;
    std::vector<std::string> log;
    // The expected bytes and log follow the list exactly. With {C, A, C}, C is read twice and
    // named twice.
    for (const std::string& file : c.Files) {
      expected += ReadFile(file);
      log.push_back(Joining(std::filesystem::path(file).filename().string()));
    }
    log.push_back(SavingTo("out.bin"));

    auto worker = NewWorker(c.Files, Target);
    RunToEnd(*worker);

    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_EQ(worker->FatalError(), "");
    EXPECT_TRUE(ReadFile(Target) == expected);
    EXPECT_THAT(View.Log, ElementsAreArray(log));
    ExpectNoTemporaryFiles();
  }
}

TEST_P(WorkerPaste, TargetMayBeOneOfTheSources) {
  // Read before the run, because A is both a source and the target and is overwritten.
  const std::string expected = ReadFile(A) + ReadFile(B) + ReadFile(C);
  auto worker = NewWorker({A, B, C}, A);
  RunToEnd(*worker);
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_TRUE(ReadFile(A) == expected);
  ExpectNoTemporaryFiles();
}

#ifndef _WIN32  // permission bits and the umask
TEST_P(WorkerPaste, ExistingTargetKeepsItsPermissionBitsNewOneGetsTheUmasks) {
  // With umask 027, a new file created with 0666 ends up 0666 & ~027 = 0640, which is the mode
  // expected for new.bin. The existing target keeps 0604 even though that umask would clear its
  // other-read bit.
  const mode_t oldMask = ::umask(027);
  WriteFile(Target, "old target");
  ::chmod(Target.c_str(), 0604);
  auto first = NewWorker({A, C}, Target);
  RunToEnd(*first);
  auto second = NewWorker({A, C}, Scratch / "new.bin");
  RunToEnd(*second);
  ::umask(oldMask);

  EXPECT_TRUE(first->FSucceeded);
  EXPECT_EQ(test::ModeOf(Target), 0604u);
  EXPECT_TRUE(second->FSucceeded);
  EXPECT_EQ(test::ModeOf(Scratch / "new.bin"), 0640u);
  ExpectNoTemporaryFiles();
}
#endif

TEST_P(WorkerPaste, ReadOnlyTargetIsLeftAsItWas) {
  WriteFile(Target, "old target");
  if (!Scratch.MakeReadOnly(Target)) GTEST_SKIP() << "can't make a read-only file here (chattr)";
  auto worker = NewWorker({A, B, C}, Target);
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_NE(worker->FatalError(), "");
  EXPECT_EQ(ReadFile(Target), "old target");
  ExpectNoTemporaryFiles();
}

TEST_P(WorkerPaste, SymlinkedTargetStaysALinkToTheJoinedFile) {
  const std::string real = Scratch / "real.bin";
  WriteFile(real, "old target");
  std::error_code noLinks;
  // The error_code overload makes a file system without symlinks skip the test instead of
  // throwing.
  std::filesystem::create_symlink(real, Target, noLinks);
  if (noLinks) GTEST_SKIP() << "no symlinks here: " << noLinks.message();
  auto worker = NewWorker({A, C}, Target);
  RunToEnd(*worker);
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_TRUE(std::filesystem::is_symlink(Target));
  // The joined bytes land in the link's target file, not in a new file replacing the link.
  EXPECT_TRUE(ReadFile(real) == ReadFile(A) + ReadFile(C));
  ExpectNoTemporaryFiles();
}

TEST_P(WorkerPaste, StopIsHonouredAfterTheSourceBeingCopied) {
  const struct {
    const char* Name;
    const char* StopAt;
    std::vector<std::string> Log;
  } cases[] = {
      {"during a middle source", "a.001 を結合しています。", {Joining("a.000"), Joining("a.001")}},
      {"during the last source", "a.002 を結合しています。", {Joining("a.000"), Joining("a.001"), Joining("a.002")}},
      {"as the target is about to be saved", "out.bin に保存しています。",
       {Joining("a.000"), Joining("a.001"), Joining("a.002"), SavingTo("out.bin")}},
  };
  WriteFile(Target, "old target");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    View.Log.clear();
    auto worker = NewWorker({A, B, C}, Target);
    // When the view receives this text, the hook stops the worker. The log still holds that
    // message, so each expected log ends with it.
    View.OnMessageText = c.StopAt;
    View.OnMessage = [&] { worker->Terminate(); };
    RunToEnd(*worker);
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(View.Log, ElementsAreArray(c.Log));
    // A stop at any of these points, including just before saving, leaves the target's old
    // contents.
    EXPECT_EQ(ReadFile(Target), "old target");
    ExpectNoTemporaryFiles();
  }
}

TEST_P(WorkerPaste, SourceThatCantBeReadStopsTheRunWithoutTouchingTheTarget) {
  const std::string folder = Scratch / "folder.bin";
  std::filesystem::create_directory(folder);
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    // The path named here is removed from inside the view hook, after the run has started.
    std::string DeleteOnFirstSource;  // removed while the run is under way
  } cases[] = {
      {"a source gone before the run", {A, Scratch / "gone.bin", C}, ""},
      {"a source deleted during the run", {A, B, C}, C},
      {"a folder in the list", {A, folder}, ""},
  };
  WriteFile(Target, "old target");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto worker = NewWorker(c.Files, Target);
    View.OnMessageText = "a.000 を結合しています。";
    // The hook fires at a.000's message, before C is reached, so in the second case C vanishes
    // mid-run. In the other cases the hook does nothing.
    View.OnMessage = [&] {
      if (!c.DeleteOnFirstSource.empty()) std::filesystem::remove(c.DeleteOnFirstSource);
    };
    RunToEnd(*worker);
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_NE(worker->FatalError(), "");
    EXPECT_EQ(ReadFile(Target), "old target");
    // The failed run leaves the first source unchanged as well as the target.
    EXPECT_TRUE(ReadFile(A) == MakeBytes(1457664, 1));
    ExpectNoTemporaryFiles();
  }
}

TEST_P(WorkerPaste, FailureInsideASynchronizedCallLeavesTheTargetAlone) {
  WriteFile(Target, "old target");
  auto worker = NewWorker({A, B, C}, Target);
  View.OnMessageText = "out.bin に保存しています。";
  // An exception thrown from the view while the save message is shown ends the run. FatalError
  // carries the exception's text.
  View.OnMessage = [] { throw std::runtime_error("the window went away"); };
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_EQ(worker->FatalError(), "the window went away");
  EXPECT_EQ(ReadFile(Target), "old target");
  ExpectNoTemporaryFiles();
}

#ifndef _WIN32  // TMPDIR names the temporary folder; Windows asks GetTempPathW
TEST_P(WorkerPaste, MissingTempFolderIsReportedAndNothingIsMade) {
  ::setenv("TMPDIR", (Scratch / "no such folder").c_str(), 1);
  auto worker = NewWorker({A, B, C}, Target);
  RunToEnd(*worker);
  EXPECT_FALSE(worker->FSucceeded);
  // The log holds only the hide, the error box naming the folder, and the show, with no joining
  // line. The temporary folder is checked before any source is read.
  EXPECT_THAT(View.Log, ElementsAre("Hide",
                                    "MessageBox エラー 0x10 一時ファイル作成フォルダを確認できませんでした。\n"
                                    "環境変数に'TMPDIR'が存在していることを確認してください。\n" +
                                        Scratch / "no such folder",
                                    "Show"));
  EXPECT_FALSE(std::filesystem::exists(Target));
  ExpectNoTemporaryFiles();
}
#endif

}  // namespace
}  // namespace tavrin
