// The join script for Linux and macOS: its text (checksum_tools_test runs it
// with sh on real pieces).
#include "split/ShellScript.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Sixty-four characters, the length of a SHA-256 digest in hex.
const std::string SumA(64, 'a'), SumB(64, 'b');

// The lines that matter of each script; checksum_tools_test runs them.
TEST(ShellScript, Texts) {
  // Sums pair with Pieces by position; an empty Sums is a split that made no checksums.
  struct TRow {
    const char* Label;
    std::vector<std::string> Pieces, Sums;
    std::string Joined;
    std::vector<std::string> Lines;    // each present, in this order
    std::vector<std::string> Missing;  // none present
  };
  // The first row passes folders that the script must drop, since it changes to its own folder
  // first. It joins through a mktemp file renamed onto the result, so Missing checks that nothing
  // writes or removes m.mp4 directly. In the third row each single quote becomes '\'' while $ and
  // backquotes stay literal inside single quotes. Its check line would run to 92 characters
  // against the first row's 78, so the name goes on an indented continuation line.
  const TRow rows[] = {
      {"plain, folders left out, every piece checked by its own sum", {"/d/m.000", "/d/m.001"}, {SumA, SumB},
       "/src/m.mp4",
       {"#!/bin/sh\ncd -- \"$(dirname -- \"$0\")\" || exit 1\n", "check " + SumA + " 'm.000'\n",
        "check " + SumB + " 'm.001'\n", "[ -d 'm.mp4' ] && fail", "tmp=$(mktemp ./tmpXXXXXX) || exit 1\n",
        "trap 'rm -f -- \"$tmp\"' EXIT\n", "cat -- 'm.000' 'm.001' > \"$tmp\" || exit 1\n",
        "mv -f -- \"$tmp\" 'm.mp4' || exit 1\n"},
       {".sha256", "need 'm.000'", "> 'm.mp4'", "rm -f -- 'm.mp4'"}},
      {"no sums: said, and each piece only looked for", {"m.000", "m.001"}, {}, "m.mp4",
       {"# The split made no checksums: the pieces can't be checked.\n",
        "printf '%s\\n' 'チェックサムがないため、分割したファイルが壊れていないか確認できません。' >&2\n",
        "need 'm.000'\nneed 'm.001'\n", "cat -- 'm.000' 'm.001' > \"$tmp\""},
       {"\ncheck "}},
      {"quotes, dollars, backquotes", {"it's $x `id`.000"}, {SumA}, "it's $x `id`",
       {"check " + SumA + " \\\n  'it'\\''s $x `id`.000'\n",
        "cat -- 'it'\\''s $x `id`.000' > \"$tmp\"",
        "mv -f -- \"$tmp\" 'it'\\''s $x `id`' || exit 1\n"},
       {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TShellScript script = BuildShellScript(row.Pieces, row.Joined, row.Sums);
    EXPECT_EQ(script.Error, "");
    // at moves past each match, so Lines must appear in the given order and without overlapping.
    std::size_t at = 0;
    for (const std::string& line : row.Lines) {
      const std::size_t found = script.Text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\nin\n" << script.Text;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const std::string& text : row.Missing) EXPECT_EQ(script.Text.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(BuildShellScript({}, "m.mp4", {}).Text, "");  // no piece, no script
}

// Thirty names, sample01.000 to sample01.029, each with a sum. The loop counts only lines ended by
// a line feed and keeps the longest one's length.
TEST(ShellScript, LongListsAreBrokenIntoLines) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 30; ++i) pieces.push_back("sample01." + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  const std::string text = BuildShellScript(pieces, "sample01.dat", std::vector<std::string>(30, SumA)).Text;
  std::size_t lines = 0, longest = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    ++lines;
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 82u);  // 80 and the continuation
  EXPECT_GT(lines, 12u + 30u);
}

// Both a piece name and the joined name are checked, and the error names whichever holds the line
// feed. A refused script has no text.
TEST(ShellScript, ALineFeedInANameIsRefused) {
  struct TRow {
    std::vector<std::string> Pieces;
    std::string Joined, Refused;
  };
  const TRow rows[] = {
      {{"a\nb.000"}, "ab", "a\nb.000"},
      {{"ab.000"}, "a\nb", "a\nb"},
  };
  for (const TRow& row : rows) {
    const TShellScript script = BuildShellScript(row.Pieces, row.Joined, {});
    EXPECT_EQ(script.Text, "");
    EXPECT_EQ(script.Error, "ファイル名「" + row.Refused + "」はシェルスクリプトに書き込めないため、シェルスクリプトを作成できません。");
  }
  EXPECT_EQ(BuildShellScript({"a\rb.000"}, "ab", {}).Error, "");  // quoted like any byte
}

// The .bat extension gives way to .sh, and a name without one just gains it.
TEST(ShellScript, PathBesideTheBatchFile) {
  EXPECT_EQ(ScriptPathForBatch("/home/me/movie.bat"), "/home/me/movie.sh");
  EXPECT_EQ(ScriptPathForBatch("movie"), "movie.sh");
}

// The hint for a missing or damaged piece names the set's index after the
// joined file's stem, quoted as every name is.
TEST(ShellScript, MissingAndDamagedPiecesCallTheRepairHint) {
  // The stem it's gives the index it's.par2, quoted like every name. The hint returns quietly when
  // no such file sits beside the script.
  const std::string text = BuildShellScript({"it's.000"}, "it's.mp4", {SumA}).Text;
  EXPECT_NE(text.find("hint() {\n  [ -f 'it'\\''s.par2' ] || return 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("printf '  par2 repair %s\\n' 'it'\\''s.par2' >&2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("|| broken \"見つかりません: $1\""), std::string::npos) << text;
  EXPECT_NE(text.find("|| broken \"壊れています: $2\""), std::string::npos) << text;
}

}  // namespace
}  // namespace tavrin
