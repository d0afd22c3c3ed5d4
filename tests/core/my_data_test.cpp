/*
 * Checks the data helpers of sets/MyData.h with tables of rows: thousands grouping of integers,
 * the size of each kind of scratch entry, free-space questions put to the real system and to a
 * scripted one, and splitting a path into name, extension and folder. The ScratchFolder fixture
 * writes files under a test::TScratch folder and exposes that folder as FFolder. Each loop labels
 * a failing row with a streamed name or SCOPED_TRACE, so one run reports every bad row.
 */
#include "sets/MyData.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class ScratchFolder : public ::testing::Test {
 protected:
  // Returns the full path as a string so rows can hand it straight to functions that take
  // std::string.
  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteFile(Scratch / name, bytes);
    return Scratch / name;
  }
  test::TScratch Scratch;
  // Built from Scratch, which is declared first; members are initialised in declaration order, so
  // swapping these two lines would read Scratch before it exists.
  const fs::path FFolder{Scratch.Path()};
};

// The expected text puts a comma every three digits from the right whatever the process locale is;
// rows cover both ends of the 32- and 64-bit ranges, including INT64_MIN, whose magnitude has no
// positive int64 counterpart.
TEST(CommaStr, GroupsOfThreeWhateverTheLocale) {
  struct TRow {
    std::int64_t Value;
    const char* Expected;
  };
  const TRow rows[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {730112, "730,112"},
      {1250304, "1,250,304"},
      {1457664, "1,457,664"},
      {2147483647, "2,147,483,647"},
      {4294967296, "4,294,967,296"},
      {INT64_MAX, "9,223,372,036,854,775,807"},
      {-1, "-1"},
      {-1000, "-1,000"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CommaStr(row.Value), row.Expected) << "value " << row.Value;
  }
}

// Anything that is not a regular file with bytes counts as size 0, whether missing, empty, a
// folder or a dangling link; a link to "one" reports its target's 1 byte, and owner-read-only and
// dot-named files are measured like any other.
TEST_F(ScratchFolder, FileSizeOf) {
  const std::string one = Write("one", "x");
  Write("empty", "");
  fs::create_directory(FFolder / "folder");
  // Links where this system's library makes them (mingw-w64's does not).
  std::error_code noLinks;
  // The error_code overload reports failure instead of throwing; if this link fails, the dangling
  // one is not tried and noLinks keeps the first error.
  fs::create_symlink(one, FFolder / "link", noLinks);
  if (!noLinks) fs::create_symlink(FFolder / "gone", FFolder / "dangling", noLinks);
  const std::string readOnly = Write("readonly", "abc");
  // Leaves only the owner's read bit, so the size must be found without write access.
  fs::permissions(readOnly, fs::perms::owner_read);
  const std::string hidden = Write(".hidden", "abcd");

  struct TRow {
    const char* Name;
    std::int64_t Expected;
    bool Link = false;
  };
  const TRow rows[] = {
      {"missing", 0},          {"empty", 0},    {"folder", 0},         {"one", 1},
      {"link", 1, true},       {"readonly", 3}, {"dangling", 0, true}, {".hidden", 4},
  };
  // Printed in gtest's own style instead of GTEST_SKIP, which would end the test and drop the rows
  // that need no links.
  if (noLinks) std::printf("[  SKIPPED ] the rows with links: %s\n", noLinks.message().c_str());
  for (const auto& row : rows) {
    if (row.Link && noLinks) continue;
    EXPECT_EQ(FileSizeOf((FFolder / row.Name).string()), row.Expected) << row.Name;
  }
}

TEST_F(ScratchFolder, HasFreeSpace) {
  const std::string folder = FFolder.string();
  EXPECT_TRUE(HasFreeSpace(folder, 0));
  EXPECT_TRUE(HasFreeSpace(folder, 1));
  // No disk reports INT64_MAX free bytes, so this need must fail even on the scratch folder.
  EXPECT_FALSE(HasFreeSpace(folder, INT64_MAX));
  // A folder that can't be asked is never enough, not even for 0 bytes.
  EXPECT_FALSE(HasFreeSpace((FFolder / "missing").string(), 0));
  // /proc has exactly 0 free bytes: equal is enough, one more is not.
  EXPECT_TRUE(HasFreeSpace("/proc", 0));
  EXPECT_FALSE(HasFreeSpace("/proc", 1));
  // The real system's answer, with the reason of a folder that can't be asked.
  os::TFailure why;
  // This form takes the system to ask and an optional out-parameter for why the question failed.
  EXPECT_FALSE(HasFreeSpace(os::RealSystem(), (FFolder / "missing").string(), 0, &why));
  EXPECT_EQ(why.Reason, os::TReason::Missing);
  EXPECT_TRUE(HasFreeSpace(os::RealSystem(), folder, 1, &why));
  // why held Missing from the call above, so a successful call must also clear a reason left from
  // before.
  EXPECT_FALSE(why);
}

// The question asked of a scripted system: "no room" and "can't ask" give
// the same false, and only the second one a reason.
TEST(HasFreeSpace, AsksTheGivenSystemAndKeepsTheReason) {
  // Its only override answers FreeSpace from the row and records each folder asked; Asked is
  // mutable because FreeSpace is const.
  struct TScriptedDisk : os::TSystem {
    os::TFreeSpace Answer;
    mutable std::vector<std::string> Asked;
    os::TFreeSpace FreeSpace(const std::string& folder) const override {
      Asked.push_back(folder);
      return Answer;
    }
  };
  // Each row pairs a scripted answer of bytes and failure with a need; the Denied row has
  // 1,048,576 bytes free yet must give false, so a failure outweighs any byte count.
  const struct {
    const char* Label;
    os::TFreeSpace Free;
    std::int64_t Needed;
    bool Enough;
    os::TReason Why;
  } rows[] = {
      {"room to spare", {1000, {}}, 999, true, os::TReason::None},
      {"equal is enough", {1000, {}}, 1000, true, os::TReason::None},
      {"one byte short", {1000, {}}, 1001, false, os::TReason::None},
      {"0 bytes on a full disk", {0, {}}, 0, true, os::TReason::None},
      {"can't ask, even for 0 bytes", {1 << 20, os::Failure(os::TReason::Denied)}, 0, false, os::TReason::Denied},
      {"a vanished disk", {0, os::Failure(os::TReason::NoMedium)}, 1, false, os::TReason::NoMedium},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    TScriptedDisk disk;
    disk.Answer = row.Free;
    os::TFailure why = os::Failure(os::TReason::Other);  // overwritten by every answer
    // True exactly when the answer has no failure and Bytes is at least Needed: 1000 free covers
    // 999 and 1000 but not 1001.
    EXPECT_EQ(HasFreeSpace(disk, "/media/stick/", row.Needed, &why), row.Enough);
    EXPECT_EQ(why.Reason, row.Why);
    EXPECT_EQ(disk.Asked, std::vector<std::string>{"/media/stick/"});  // one question, of that folder
    EXPECT_EQ(HasFreeSpace(disk, "/media/stick/", row.Needed), row.Enough);  // the reason is optional
  }
}

// Name is the file name before its last dot and Ext keeps that dot; a leading dot makes the whole
// name the extension, a trailing dot leaves Ext as ".", dots in folder names are ignored, and a
// file at the root has Folder "/".
TEST(MakePasteFile, SplitsThePath) {
  struct TRow {
    const char* Path;
    const char* Name;
    const char* Ext;
    const char* Folder;
  };
  const TRow rows[] = {
      {"/data/movie.avi.001", "movie.avi", ".001", "/data"},
      {"/x.txt", "x", ".txt", "/"},
      {"/home/me/README", "README", "", "/home/me"},
      {"/home/me/.profile", "", ".profile", "/home/me"},
      {"/home/me/abc.", "abc", ".", "/home/me"},
      {"/home/My.Files/README", "README", "", "/home/My.Files"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Path);
    const TPasteFile entry = MakePasteFile(row.Path);
    EXPECT_EQ(entry.Path, row.Path);
    EXPECT_EQ(entry.Name, row.Name);
    EXPECT_EQ(entry.Ext, row.Ext);
    EXPECT_EQ(entry.Folder, row.Folder);
  }
}

// The size is read from the file on disk, 5 bytes here, and Folder equals the scratch path with no
// trailing separator.
TEST_F(ScratchFolder, MakePasteFileTakesTheSize) {
  const std::string path = Write("piece.001", "12345");
  const TPasteFile entry = MakePasteFile(path);
  EXPECT_EQ(entry.Size, 5);
  EXPECT_EQ(entry.Folder, FFolder.string());
}

}  // namespace
}  // namespace tavrin
