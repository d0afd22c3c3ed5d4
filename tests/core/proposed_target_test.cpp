// The target a join proposes: the original name from the set's .crc, else
// the stem's name, in the set's folder; never a folder that the .crc names.
#include "join/ProposedTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checks/ChecksumFiles.h"
#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::TScratch;
using test::WriteFile;

TEST(ProposedTarget, TheOriginalNameFromTheSetsCrc) {
  struct TCase {
    const char* Label;
    std::optional<std::string> Crc;  // movie.crc's text; nullopt: no such file
    bool CrcIsFolder;                // movie.crc is a folder
    std::string Name;
  } cases[] = {
      {"the original", BuildCrcFile("movie.mp4", 6, 0x4B8E39EF), false, "movie.mp4"},
      {"a name without size or sum", "filename=movie.mp4\r\n", false, "movie.mp4"},
      {"no .crc", std::nullopt, false, "movie"},
      {"a .crc without a name", "size=6\r\ncrc32=4B8E39EF\r\n", false, "movie"},
      {"a name in code page 932 only", "filename=\x95\x5C.mp4\r\nsize=6\r\n", false, "movie"},
      {"a .crc past the size a .crc has", "filenameutf8=big.iso\r\n" + std::string(70000, '#'), false, "movie"},
      {"a folder named like the .crc", std::nullopt, true, "movie"},
      {"a folder part", "filenameutf8=../../etc/passwd\r\n", false, "passwd"},
      {"an absolute path", "filenameutf8=/home/me/video.mp4\r\n", false, "video.mp4"},
      {"dot dot", "filenameutf8=..\r\n", false, "movie"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TScratch scratch;
    WriteFile(scratch / "movie.000", "abc");
    WriteFile(scratch / "movie.001", "def");
    if (c.Crc) WriteFile(scratch / "movie.crc", *c.Crc);
    if (c.CrcIsFolder) std::filesystem::create_directory(test::FsPath(scratch / "movie.crc"));
    const std::optional<TProposedTarget> target = ProposedJoinTarget({scratch / "movie.001", scratch / "movie.000"});
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->Name, c.Name);
    EXPECT_EQ(target->Folder, scratch.Path());
  }
}

// A list that is no single set proposes nothing, whatever .crc lies beside it.
TEST(ProposedTarget, NothingForAListThatIsNoSet) {
  TScratch scratch;
  for (const char* name : {"movie.000", "movie.001", "movie.txt", "movie.00", "other.001"})
    WriteFile(scratch / name, "abc");
  WriteFile(scratch / "movie.crc", BuildCrcFile("movie.mp4", 6, 0x4B8E39EF));
  const struct {
    const char* Label;
    std::vector<std::string> Names;
  } cases[] = {
      {"empty", {}},
      {"a row not numbered", {"movie.000", "movie.txt"}},
      {"two digits are no piece", {"movie.00"}},
      {"two stems", {"movie.000", "other.001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::vector<std::string> paths;
    for (const std::string& name : c.Names) paths.push_back(scratch / name);
    EXPECT_FALSE(ProposedJoinTarget(paths).has_value());
  }
}

}  // namespace
}  // namespace tavrin
