// Saving the batch file: a file the user named, replaced whole.

#include "split/BatchText.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class SaveBatchFileTest : public ::testing::Test {
 protected:
  // Counts what the scratch folder holds, so a test can show that no extra file was left beside
  // the target.
  std::size_t EntryCount() const { return test::FolderEntries(Scratch.Path()).size(); }
  test::TScratch Scratch;
};

TEST_F(SaveBatchFileTest, WritesTheTextAndOneCrLf) {
  const std::string path = Scratch / "movie.bat";
  const std::string text = BuildBatchText({"movie.000", "movie.001", "movie.002"}, "movie.mpg").Text;
  // With umask 022, a file made with the usual 0666 request gets 0644; the old mask is put back
  // straight after.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(SaveBatchFile(path, text), "");
  ::umask(mask);
  EXPECT_EQ(ReadFile(path), text + "\r\n");
  EXPECT_EQ(test::ModeOf(path), 0644u);  // as any new file, not a private temporary one

  // Again over the existing file, and with an empty text.
  EXPECT_EQ(SaveBatchFile(path, ""), "");
  EXPECT_EQ(ReadFile(path), "\r\n");
  // One entry after two saves: replacing the file left nothing beside it.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SaveBatchFileTest, TakesTheLongestName) {
  // 251 + 4 = 255 bytes. The listing then shows only this name, so no second file stayed behind.
  const std::string name = std::string(251, 'n') + ".bat";  // NAME_MAX bytes
  EXPECT_EQ(SaveBatchFile(Scratch / name, "x"), "");
  EXPECT_EQ(ReadFile(Scratch / name), "x\r\n");
  EXPECT_EQ(test::FolderEntries(Scratch.Path()), std::vector<std::string>{name});
}

// Saving through a symlink must write the target's content, keep the link a link and keep the
// target's 0640 mode.
TEST_F(SaveBatchFileTest, KeepsModeAndLink) {
  const std::string target = Scratch / "old.bat";
  WriteFile(target, "a much longer old text");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, Scratch / "link.bat");

  EXPECT_EQ(SaveBatchFile(Scratch / "link.bat", "new"), "");
  EXPECT_EQ(ReadFile(target), "new\r\n");
  EXPECT_TRUE(fs::is_symlink(Scratch / "link.bat"));
  EXPECT_EQ(test::ModeOf(target), 0640u);
  EXPECT_EQ(test::FolderEntries(Scratch.Path()), (std::vector<std::string>{"link.bat", "old.bat"}));
}

TEST_F(SaveBatchFileTest, FailureNamesTheFileAndTheReason) {
  fs::create_directory(Scratch / "folder.bat");
  struct TRow {
    const char* Label;
    std::string Path;
  };
  // 252 + 4 = 256 bytes, one past the longest name that the previous test takes.
  const TRow rows[] = {
      {"missing folder", Scratch / "missing/x.bat"},
      {"a folder in the way", Scratch / "folder.bat"},
      {"not a regular file", "/dev/null"},
      {"name too long", Scratch / (std::string(252, 'n') + ".bat")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    const std::string error = SaveBatchFile(row.Path, "copy");
    EXPECT_NE(error.find(row.Path), std::string::npos) << error;
    EXPECT_NE(error.find("作成できませんでした"), std::string::npos) << error;
    // The length floor rules out a text that is only the path and the fixed sentence, so a reason
    // must follow.
    EXPECT_GT(error.size(), 2 * row.Path.size() + 40) << "the reason is missing: " << error;
    EXPECT_EQ(EntryCount(), 1u);  // nothing left behind
  }
  EXPECT_EQ(ReadFile("/dev/null"), "");
}

}  // namespace
}  // namespace tavrin
