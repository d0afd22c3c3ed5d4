// The join script for Linux and macOS: its text, and what sh makes of it on
// real pieces, names that a shell would otherwise read as code included.
#include "ShellScript.h"

#include <gtest/gtest.h>

#include "ChecksumFiles.h"
#include "support/Scratch.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using test::ReadFile;
using test::TScratch;
using test::WriteFile;

const std::string Head =
    "#!/bin/sh\n"
    "cd -- \"$(dirname -- \"$0\")\" || exit 1\n";

std::string CheckFor(const std::string& quotedSha256) {
  return "if [ -f " + quotedSha256 + " ]; then\n"
         "  if command -v sha256sum >/dev/null 2>&1; then\n"
         "    sha256sum -c -- " + quotedSha256 + " || exit 1\n"
         "  else\n"
         "    shasum -a 256 -c -- " + quotedSha256 + " || exit 1\n"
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
      {"plain", {"m.000", "m.001"}, "/src/m.mp4", "m.sha256",
       Head + CheckFor("'m.sha256'") + "cat -- 'm.000' 'm.001' > 'm.mp4' || { rm -f -- 'm.mp4'; exit 1; }\n"},
      {"quotes, dollars, backquotes", {"it's $x `id`.000"}, "it's $x `id`", "it's $x `id`.sha256",
       Head + CheckFor("'it'\\''s $x `id`.sha256'") +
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

// ---- Run by sh ---------------------------------------------------------------

// Runs `command` with sh from the folder `from`; its exit status.
int RunSh(const std::string& from, const std::string& script) {
  const int status = std::system(("cd '" + from + "' && sh '" + script + "' >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TSplitOnDisk {
  std::string Source;
  std::vector<std::string> Pieces;
};

// Cuts `source` into pieces of `size` bytes named stem.000 ... in `folder`,
// with stem.sha256 beside them when `sums`.
TSplitOnDisk Split(const std::string& folder, const std::string& stem, const std::string& source, std::size_t size,
                   bool sums) {
  TSplitOnDisk split{source, {}};
  std::string sha256;
  for (std::size_t at = 0, n = 0; at < source.size(); at += size, ++n) {
    char number[16];
    std::snprintf(number, sizeof number, ".%03zu", n);
    const std::string name = stem + number;
    const std::string bytes = source.substr(at, size);
    WriteFile(folder + "/" + name, bytes);
    split.Pieces.push_back(name);
    sha256 += Sha256Line(Sha256Of(bytes), name);
  }
  if (sums) WriteFile(folder + "/" + stem + ".sha256", sha256);
  return split;
}

TEST(ShellScript, ShJoinsElevenHundredPiecesInNumberOrder) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1100 * 37, 11);
  const TSplitOnDisk split = Split(scratch.Path(), "big", source, 37, true);
  ASSERT_EQ(split.Pieces.size(), 1100u);
  const TShellScript script = BuildShellScript(split.Pieces, "big.bin", "big.sha256");
  ASSERT_EQ(script.Error, "");
  WriteFile(scratch / "big.sh", script.Text);
  EXPECT_EQ(RunSh("/", scratch / "big.sh"), 0);  // started from another folder
  EXPECT_TRUE(ReadFile(scratch / "big.bin") == source);
}

TEST(ShellScript, NamesThatAShellWouldReadAsCode) {
  TScratch scratch;
  const std::string stem = "-it's $HOME `touch pwned` $(touch pwned) a  b; *";
  const std::string source = test::MakeBytes(1000, 12);
  const TSplitOnDisk split = Split(scratch.Path(), stem, source, 300, true);
  const TShellScript script = BuildShellScript(split.Pieces, stem + ".dat", stem + ".sha256");
  ASSERT_EQ(script.Error, "");
  WriteFile(scratch / "j.sh", script.Text);
  EXPECT_EQ(RunSh(scratch.Path(), "j.sh"), 0);
  EXPECT_TRUE(ReadFile(scratch / (stem + ".dat")) == source);
  EXPECT_EQ(ReadFile(scratch / "pwned"), "<missing>");
}

TEST(ShellScript, StopsOnADamagedPieceAndJoinsWithoutAChecksumFile) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1000, 13);
  const TSplitOnDisk split = Split(scratch.Path(), "m", source, 300, true);
  WriteFile(scratch / "m.sh", BuildShellScript(split.Pieces, "m.dat", "m.sha256").Text);

  std::string damaged = source.substr(300, 300);
  damaged[150] = static_cast<char>(damaged[150] ^ 1);
  WriteFile(scratch / "m.001", damaged);
  EXPECT_EQ(RunSh(scratch.Path(), "m.sh"), 1);
  EXPECT_EQ(ReadFile(scratch / "m.dat"), "<missing>");  // nothing written

  // Without m.sha256 there is nothing to check against.
  WriteFile(scratch / "m.001", source.substr(300, 300));
  std::remove((scratch / "m.sha256").c_str());
  EXPECT_EQ(RunSh(scratch.Path(), "m.sh"), 0);
  EXPECT_TRUE(ReadFile(scratch / "m.dat") == source);
}

}  // namespace
}  // namespace tavrin
