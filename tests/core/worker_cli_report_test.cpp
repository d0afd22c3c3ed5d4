// What tavrin-cli says it did, as its manual says it: the join's REBUILT
// lines and summary, progress that never passes 100% (a line for each
// stage), a .sha256 the .crc stood in for named by verify and join, English
// texts under a non-Japanese locale (the core's questions and reasons
// included), a source of 0 bytes refused, and exit 3 when the pieces are
// whole but their recovery files could not be written.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Mount.h"
#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

class CliReport : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(Out);
    WriteFile(Scratch / "data.bin", Bytes);
  }
  // `prefix tavrin-cli args` in the scratch folder, the locale's variables
  // unset but for those `env` sets ("LC_ALL=C").
  TRun Cli(const std::string& args, const std::string& env = "", const std::string& prefix = "") const {
    const std::string cli = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
    const std::string command = "cd '" + Scratch.Path() + "' && " + prefix + " env -u LANG -u LC_ALL -u LC_MESSAGES " +
                                env + " '" + cli + "' " + args + " >'" + (Scratch / "out.log") + "' 2>'" +
                                (Scratch / "err.log") + "'";
    const int status = std::system(command.c_str());
    TRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(Scratch / "out.log");
    run.Err = ReadFile(Scratch / "err.log");
    return run;
  }
  // What a terminal shows of `tavrin-cli args`, through script(1).
  std::string OnATerminal(const std::string& args) const {
    const std::string cli = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
    const std::string command = "cd '" + Scratch.Path() + "' && env -u LANG -u LC_ALL -u LC_MESSAGES script -qec \"'" +
                                cli + "' " + args + "\" /dev/null >'" + (Scratch / "tty.log") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << args;
    return ReadFile(Scratch / "tty.log");
  }
  test::TScratch Scratch;
  const std::string Out = Scratch / "out";
  const std::string Bytes = MakeBytes(250000, 41);
};

// A split with a recovery file, a piece lost: the join rebuilds it into the
// target, names it and says in one line what it joined and how it checked.
TEST_F(CliReport, JoinNamesTheRebuiltPiecesAndSumsUp) {
  ASSERT_EQ(Cli("split --recovery 1 data.bin 100000 out").Status, 0);
  std::filesystem::remove(Out + "/data.001");
  const TRun run = Cli("join joined out/data.000 out/data.002");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "data.001: REBUILT\nJoined 3 file(s) into \"joined\" (checked by SHA-256).\n");
  EXPECT_TRUE(ReadFile(Scratch / "joined") == Bytes);

  // Whole pieces without a checksum file are joined unchecked, and the
  // last line says so (three pieces of a split stopped early, say).
  for (const char* name : {"data.sha256", "data.crc", "data.par2", "data.vol0+1.par2"})
    std::filesystem::remove(Out + "/" + name);
  const TRun unchecked = Cli("join part out/data.000 out/data.002", "LANG=ja_JP.UTF-8");
  EXPECT_EQ(unchecked.Status, 0) << unchecked.Err;
  EXPECT_EQ(unchecked.Out, "2 個のファイルを「part」に結合しました（チェックサムファイルがないため確認していません）。\n");
}

// verify and join name the .sha256 that can't be used when the .crc stands
// in for it, also when every piece is intact.
TEST_F(CliReport, ASha256TheCrcStoodInForIsNamed) {
  ASSERT_EQ(Cli("split data.bin 100000 out").Status, 0);
  WriteFile(Out + "/data.sha256", "no line of sha256sum here\n");
  const std::string pieces = " out/data.000 out/data.001 out/data.002";
  const TRun verified = Cli("verify" + pieces);
  EXPECT_EQ(verified.Status, 0) << verified.Err;
  EXPECT_EQ(verified.Out, "data.crc: OK\n");
  EXPECT_THAT(verified.Err, HasSubstr("The checksum file \"data.sha256\" can't be used (no line that can be read)."));
  const TRun joined = Cli("join joined" + pieces);
  EXPECT_EQ(joined.Status, 0) << joined.Err;
  EXPECT_EQ(joined.Out, "Joined 3 file(s) into \"joined\" (checked by CRC-32).\n");
  EXPECT_THAT(joined.Err, HasSubstr("The checksum file \"data.sha256\" can't be used (no line that can be read)."));
}

// The percentages a terminal shows, line by line: each line's own, in the
// order drawn.
std::vector<std::vector<int>> PercentLines(const std::string& shown) {
  std::vector<std::vector<int>> lines(1);
  static const std::regex percent("^ *([0-9]+)%");
  std::size_t at = 0;
  while (at < shown.size()) {
    const std::size_t end = shown.find_first_of("\r\n", at);
    const std::string segment = shown.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch match;
    if (std::regex_search(segment, match, percent)) lines.back().push_back(std::stoi(match[1]));
    if (end == std::string::npos) break;
    if (shown[end] == '\n' && !lines.back().empty()) lines.emplace_back();
    at = end + 1;
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// On a terminal no line passes 100% or goes back: the split's recovery
// stage and the join's rebuilt pieces each count on a line of their own.
TEST_F(CliReport, ProgressNeverPassesAHundredPercent) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
  const std::string split = OnATerminal("split --recovery 2 data.bin 10K out");
  EXPECT_THAT(split, HasSubstr("Making the recovery files"));
  std::filesystem::remove(Out + "/data.003");
  std::filesystem::remove(Out + "/data.017");
  const std::string join = OnATerminal("join joined out/data.0*");
  EXPECT_TRUE(ReadFile(Scratch / "joined") == Bytes);
  EXPECT_GE(PercentLines(split).size(), 2u);  // the pieces, then the recovery files
  for (const std::string& shown : {split, join}) {
    SCOPED_TRACE(shown);
    const std::vector<std::vector<int>> lines = PercentLines(shown);
    EXPECT_FALSE(lines.empty());
    for (const std::vector<int>& line : lines) {
      EXPECT_TRUE(std::is_sorted(line.begin(), line.end()));
      EXPECT_LE(line.back(), 100);
    }
  }
  // The recovery stage starts a line of its own.
  const std::size_t recovery = split.find("Making the recovery files");
  ASSERT_NE(recovery, std::string::npos);
  EXPECT_EQ(split.substr(split.rfind('\n', recovery)).find("Saving data."), std::string::npos);
}

// Under a locale that is not Japanese every text is English: the core's
// questions, reports and failures included; the system's reasons come from
// the system. (The names here are ASCII, so any other byte is a Japanese
// text left over.)
TEST_F(CliReport, EveryTextIsEnglishUnderAnotherLocale) {
  ASSERT_EQ(Cli("split --recovery 1 data.bin 100000 out").Status, 0);
  WriteFile(Scratch / "empty.bin", "");
  WriteFile(Scratch / "other.bin", MakeBytes(100000, 42));
  const struct {
    const char* Args;
    int Status;
    const char* Says;  // a part of what it prints
  } rows[] = {
      {"split data.bin 100000 out", 0, "[Confirm] data.000 exists already. Overwrite it? -> yes"},
      {"split --no-overwrite data.bin 100000 out", 1, "data.000 exists already. Overwrite it? -> no"},
      {"split data.bin 200000 out", 0, "still holds 1 piece(s) of an earlier split, data.002. Remove them? -> no"},
      {"split missing.bin 1000 out", 1, "Could not open the file.\nmissing.bin: No such file or directory"},
      {"split empty.bin 1000 out", 1, "The file is 0 bytes long, so it can't be split."},
      {"verify out/data.000", 1, "\"data.001\" is not in the list."},
      {"join joined out/data.000", 1, "Join them as they are? -> no"},
      {"split other.bin 50000 out", 0, ""},
      {"repair out/other.000 out/other.001", 2, "No recovery file (.par2) was found"},
      {"--help", 0, "Exit status: 0 done"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Args);
    const TRun run = Cli(row.Args, "LC_ALL=C");
    EXPECT_EQ(run.Status, row.Status) << run.Err;
    EXPECT_THAT(run.Out + run.Err, HasSubstr(row.Says));
    for (const char c : run.Out + run.Err) ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << run.Out << run.Err;
  }
  // A damaged piece, verified and joined: the report and the box's text.
  std::string damaged = ReadFile(Out + "/data.001");
  damaged[10] = static_cast<char>(damaged[10] ^ 1);
  WriteFile(Out + "/data.001", damaged);
  const TRun verified = Cli("verify out/data.000 out/data.001", "LC_ALL=en_US.UTF-8");
  EXPECT_EQ(verified.Status, 1);
  EXPECT_THAT(verified.Err, HasSubstr("\"data.001\" is damaged."));
  for (const char c : verified.Out + verified.Err) ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << verified.Err;
}

// A source of no bytes: refused as the window refuses it, in both
// languages, with or without recovery files, and nothing written.
TEST_F(CliReport, ASourceOfNoBytesIsRefused) {
  WriteFile(Scratch / "empty.bin", "");
  for (const char* recovery : {"", "--recovery 1 "}) {
    SCOPED_TRACE(recovery);
    TRun run = Cli(std::string("split ") + recovery + "empty.bin 1000 out");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tavrin-cli: The file is 0 bytes long, so it can't be split.\n");
    run = Cli(std::string("split ") + recovery + "empty.bin 1000 out", "LANG=ja_JP.UTF-8");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tavrin-cli: ファイルサイズが0バイトなので分割することができません。\n");
    EXPECT_THAT(FolderEntries(Out), IsEmpty());
  }
}

// --recovery takes every percentage from 1% to 100%: 100% is a recovery
// slice for each piece.
TEST_F(CliReport, RecoveryOfAHundredPercentIsTaken) {
  const TRun run = Cli("split --recovery 100% data.bin 100000 out");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(FolderEntries(Out), Contains("data.vol0+1.par2"));
  EXPECT_THAT(FolderEntries(Out), Contains("data.vol2+1.par2"));
  EXPECT_EQ(Cli("split --recovery 101% data.bin 100000 out").Status, 2);
}

// Exit 3 when the pieces are whole but their recovery files could not be
// written, with the file and the reason named: a folder holds the index's
// name; a file-size limit stops the first recovery file (any user); the
// disk has no room for it (a small tmpfs, root).
TEST_F(CliReport, PiecesWithoutTheirRecoveryFilesExitThree) {
  std::filesystem::create_directory(Out + "/data.par2");
  TRun run = Cli("split --recovery 1 data.bin 100000 out");
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("Could not make the recovery files.\n"));
  EXPECT_THAT(run.Err, HasSubstr("out/data.par2: Is a directory"));
  EXPECT_TRUE(ReadFile(Out + "/data.002") == Bytes.substr(200000));
  std::filesystem::remove(Out + "/data.par2");

  if (std::system("prlimit -V >/dev/null 2>&1") == 0) {
    // Each piece is 100,000 bytes; a recovery file is a piece and its packets.
    run = Cli("split --recovery 1 data.bin 100000 out", "LANG=ja_JP.UTF-8", "prlimit --fsize=100100");
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_THAT(run.Err, HasSubstr("修復用ファイルを作成できませんでした。\nout/data.vol0+1.par2: "
                                   "ファイルの大きさの上限を超えています。"));
    EXPECT_THAT(FolderEntries(Out), Not(Contains("data.vol0+1.par2")));
    EXPECT_THAT(FolderEntries(Out), Contains("data.sha256"));
  } else {
    std::printf("[  SKIPPED ] the file-size limit: no prlimit here\n");
  }

  std::string why;
  const auto mount = test::TMount::Tmpfs(Scratch / "small", "280k", why);
  if (!mount) GTEST_SKIP() << "the full disk needs a small tmpfs: " << why;
  run = Cli("split --recovery 1 data.bin 100000 small", "LANG=ja_JP.UTF-8");
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("修復用ファイルを作成できませんでした。\nsmall/data.vol0+1.par2: ディスク容量が足りません。"));
  EXPECT_THAT(FolderEntries(mount->Folder()),
              (std::vector<std::string>{"data.000", "data.001", "data.002", "data.crc", "data.sha256"}));
}

}  // namespace
}  // namespace tavrin
