// tavrin-cli as a user's script meets it: its exit codes, its messages in
// English and under a Japanese locale, the questions its flags answer, and
// progress only on a terminal.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs `env tavrin-cli args` in `folder`, with LANG and LC_ALL unset unless
// `env` sets them.
TRun RunCli(const test::TScratch& scratch, const std::string& folder, const std::string& args,
            const std::string& env = "") {
  const std::string cli = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  const std::string command = "cd '" + folder + "' && env -u LANG -u LC_ALL -u LC_MESSAGES " + env + " '" + cli +
                              "' " + args + " >'" + (scratch / "out.log") + "' 2>'" + (scratch / "err.log") + "'";
  const int status = std::system(command.c_str());
  TRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFile(scratch / "out.log");
  run.Err = ReadFile(scratch / "err.log");
  return run;
}

class CliTool : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(Out);
    WriteFile(Scratch / "data.bin", Bytes);
  }
  test::TScratch Scratch;
  const std::string Out = Scratch / "out";
  const std::string Bytes = MakeBytes(250000, 7);
};

// What a script sees of the command line itself, in both languages.
TEST_F(CliTool, ExitCodesAndMessagesOfTheCommandLine) {
  struct TRow {
    std::string Args;
    std::string Env;
    int Status;
    std::string Err;  // a part of standard error
  };
  const std::vector<TRow> rows = {
      {"", "", 2, "usage: tavrin-cli split"},
      {"", "LANG=ja_JP.UTF-8", 2, "使い方: tavrin-cli split"},
      {"bogus", "", 2, "tavrin-cli: unknown command: bogus"},
      {"bogus", "LANG=C LC_ALL=ja_JP.UTF-8", 2, "tavrin-cli: 不明なコマンドです: bogus"},
      {"bogus", "LC_ALL=C LANG=ja_JP.UTF-8", 2, "tavrin-cli: unknown command: bogus"},
      {"split --bogus data.bin 1 out", "", 2, "tavrin-cli: unknown option: --bogus"},
      {"split data.bin 0 out", "", 2, "PIECE_SIZE must be a whole number of bytes"},
      {"split data.bin 12Q out", "LANG=ja_JP.UTF-8", 2, "分割サイズは 1 以上のバイト数で指定してください"},
      {"split data.bin 1 out extra", "", 2, "usage:"},
      {"join only-target", "", 2, "usage:"},
      {"verify", "", 2, "usage:"},
      {"verify data.bin", "", 2, ""},  // no checksum file: nothing to check against
      {"split missing.bin 1K out", "", 1, "missing.bin"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Env + " tavrin-cli " + row.Args);
    const TRun run = RunCli(Scratch, Scratch.Path(), row.Args, row.Env);
    EXPECT_EQ(run.Status, row.Status) << run.Err;
    EXPECT_THAT(run.Err, HasSubstr(row.Err));
  }
  const TRun help = RunCli(Scratch, Scratch.Path(), "--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_THAT(help.Out, HasSubstr("--remove-old-pieces"));
  EXPECT_THAT(help.Out, HasSubstr("Exit status: 0 done"));
  EXPECT_THAT(RunCli(Scratch, Scratch.Path(), "--help", "LANG=ja_JP.UTF-8").Out, HasSubstr("終了コード: 0 完了"));
  const TRun version = RunCli(Scratch, Scratch.Path(), "--version");
  EXPECT_EQ(version.Status, 0);
  EXPECT_THAT(version.Out, ::testing::StartsWith("tavrin-cli 2."));
}

// A split with a size suffix, its pieces joined back; a second split takes
// the overwrite question's default (Yes, as split and cp), --no-overwrite
// answers No and leaves the old bytes; the join's --no-overwrite keeps an
// existing target.
TEST_F(CliTool, OverwriteIsTheDefaultAndNoOverwriteKeepsWhatIsThere) {
  TRun run = RunCli(Scratch, Scratch.Path(), "split data.bin 100K out");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");  // no terminal: silent
  EXPECT_EQ(std::filesystem::file_size(Out + "/data.000"), 102400u);
  EXPECT_EQ(std::filesystem::file_size(Out + "/data.002"), 250000u - 2 * 102400u);
  run = RunCli(Scratch, Scratch.Path(), "join joined out/data.000 out/data.001 out/data.002");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(Scratch / "joined"), Bytes);

  WriteFile(Out + "/data.000", "old");
  run = RunCli(Scratch, Scratch.Path(), "split --no-overwrite data.bin 100K out");
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr("[Confirm] data.000 exists already. Overwrite it? -> no"));
  EXPECT_EQ(ReadFile(Out + "/data.000"), "old");

  // Asked once: "すべて上書き" answers the rest of the run.
  run = RunCli(Scratch, Scratch.Path(), "split data.bin 100K out", "LANG=ja_JP.UTF-8");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("[確認] data.000と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。 -> はい"));
  EXPECT_THAT(run.Err, Not(HasSubstr("data.001と同じ名前")));
  EXPECT_EQ(ReadFile(Out + "/data.000"), Bytes.substr(0, 102400));

  WriteFile(Scratch / "target", "mine");
  run = RunCli(Scratch, Scratch.Path(), "join --no-overwrite target out/data.000 out/data.001 out/data.002");
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr("the target exists and --no-overwrite was given: target"));
  EXPECT_EQ(ReadFile(Scratch / "target"), "mine");
}

// A shorter split into the same folder leaves the old last piece unless
// --remove-old-pieces answers the question Yes.
TEST_F(CliTool, RemoveOldPiecesAnswersTheLeftoverQuestion) {
  ASSERT_EQ(RunCli(Scratch, Scratch.Path(), "split data.bin 100K out").Status, 0);
  TRun run = RunCli(Scratch, Scratch.Path(), "split data.bin 200K out");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("still holds 1 piece(s) of an earlier split, data.002. Remove them? -> no"));
  EXPECT_TRUE(std::filesystem::exists(Out + "/data.002"));
  run = RunCli(Scratch, Scratch.Path(), "split data.bin 100K out");
  run = RunCli(Scratch, Scratch.Path(), "split --remove-old-pieces data.bin 200K out", "LANG=ja_JP.UTF-8");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("削除しますか。 -> はい"));
  EXPECT_FALSE(std::filesystem::exists(Out + "/data.002"));
  EXPECT_EQ(ReadFile(Out + "/data.001"), Bytes.substr(204800));
}

// Exit 3: the pieces are whole, but a checksum file could not be written (a
// folder holds its name).
TEST_F(CliTool, PiecesWithoutTheirChecksumFileExitThree) {
  std::filesystem::create_directory(Out + "/data.sha256");
  const TRun run = RunCli(Scratch, Scratch.Path(), "split data.bin 100K out");
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_EQ(ReadFile(Out + "/data.001"), Bytes.substr(102400, 102400));
  EXPECT_EQ(RunCli(Scratch, Scratch.Path(), "split --no-checksums data.bin 100K out").Status, 0);
}

// Progress goes to standard error only when it is a terminal: through
// script(1)'s pseudo-terminal the line is drawn in place.
TEST_F(CliTool, ProgressOnlyOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
  const std::string cli = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  const std::string command = "cd '" + Scratch.Path() + "' && script -qec \"'" + cli +
                              "' split data.bin 10K out\" /dev/null >'" + (Scratch / "tty.log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = ReadFile(Scratch / "tty.log");
  EXPECT_THAT(shown, HasSubstr("\r100%"));
  EXPECT_THAT(shown, HasSubstr("Saving data.024"));
}

}  // namespace
}  // namespace tavrin
