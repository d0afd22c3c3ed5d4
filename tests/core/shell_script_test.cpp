// The join script for Linux and macOS: its text (checksum_tools_test runs it
// with sh on real pieces).
#include "ShellScript.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <string>
#include <vector>

namespace tavrin {
namespace {

const std::string Head =
    "#!/bin/sh\n"
    "cd -- \"$(dirname -- \"$0\")\" || exit 1\n";

// A failed check names par2 when the set's STEM.par2 is there.
std::string CheckFor(const std::string& quotedSha256, const std::string& quotedPar2) {
  const std::string failed = " || { hint; exit 1; }\n";
  return "hint() {\n"
         "  [ -f " + quotedPar2 + " ] || return 0\n"
         "  printf '%s\\n' '壊れた断片は par2 で作り直せます:' >&2\n"
         "  printf '  par2 repair %s\\n' " + quotedPar2 + " >&2\n"
         "  printf '%s\\n' '（Tavrin の結合でも作り直せます）' >&2\n"
         "}\n"
         "if [ -f " + quotedSha256 + " ]; then\n"
         "  if command -v sha256sum >/dev/null 2>&1; then\n"
         "    sha256sum -c -- " + quotedSha256 + failed +
         "  else\n"
         "    shasum -a 256 -c -- " + quotedSha256 + failed +
         "  fi\n"
         "fi\n";
}

TEST(ShellScript, Texts) {
  struct TRow {
    const char* Label;
    std::vector<std::string> Pieces;
    std::string Joined, Sha256;
    std::string Text;
  };
  const TRow rows[] = {
      {"plain, folders left out", {"/d/m.000", "/d/m.001"}, "/src/m.mp4", "/d/m.sha256",
       Head + CheckFor("'m.sha256'", "'m.par2'") + "cat -- 'm.000' 'm.001' > 'm.mp4' || { rm -f -- 'm.mp4'; exit 1; }\n"},
      {"quotes, dollars, backquotes", {"it's $x `id`.000"}, "it's $x `id`", "it's $x `id`.sha256",
       Head + CheckFor("'it'\\''s $x `id`.sha256'", "'it'\\''s $x `id`.par2'") +
           "cat -- 'it'\\''s $x `id`.000' > 'it'\\''s $x `id`' || { rm -f -- 'it'\\''s $x `id`'; exit 1; }\n"},
      {"no piece, no script", {}, "m.mp4", "m.sha256", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TShellScript script = BuildShellScript(row.Pieces, row.Joined, row.Sha256);
    EXPECT_EQ(script.Error, "");
    EXPECT_EQ(script.Text, row.Text);
  }
}

TEST(ShellScript, LongListsAreBrokenIntoLines) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 30; ++i) pieces.push_back("sample01." + std::string(i < 10 ? "00" : "0") + std::to_string(i));
  const std::string text = BuildShellScript(pieces, "sample01.dat", "sample01.sha256").Text;
  std::size_t lines = 0, longest = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    ++lines;
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 82u);  // 80 and the continuation
  EXPECT_GT(lines, 12u);
}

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
    const TShellScript script = BuildShellScript(row.Pieces, row.Joined, "x.sha256");
    EXPECT_EQ(script.Text, "");
    EXPECT_EQ(script.Error, "ファイル名「" + row.Refused + "」はシェルスクリプトに書き込めないため、シェルスクリプトを作成できません。");
  }
  EXPECT_EQ(BuildShellScript({"a\rb.000"}, "ab", "x.sha256").Error, "");  // quoted like any byte
}

TEST(ShellScript, PathBesideTheBatchFile) {
  EXPECT_EQ(ScriptPathForBatch("/home/me/movie.bat"), "/home/me/movie.sh");
  EXPECT_EQ(ScriptPathForBatch("movie"), "movie.sh");
}

}  // namespace
}  // namespace tavrin
