// What programs that are not ours make of the files we write for them:
// sha256sum reads our .sha256 and writes the same text, gzip's own CRC-32
// equals the .crc's, and sh, dash and BusyBox's sh run the join script on
// real pieces: names that a shell would otherwise read as code, damaged and
// missing pieces, and a link or a folder under the target's name. POSIX
// only: it runs sh, sha256sum, gzip and xargs.
#include "checks/ChecksumFiles.h"
#include "split/ShellScript.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"
#include "support/Shell.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using test::RunIn;
using test::ReadFile;
using test::TScratch;
using test::WriteFile;

// The names that need escaping, in a real folder: our text equals
// sha256sum's own, and `sha256sum -c` passes on it and fails after one
// flipped byte.
TEST(ChecksumTools, Sha256sumWritesTheSameAndChecksIt) {
  TScratch scratch;
  const std::vector<std::string> names = {"movie.000", "c\\d.001", "e\nf.002", "a\rb.003", "it's $x `y`.004"};
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string bytes = test::MakeBytes(1000 + static_cast<std::int64_t>(i), static_cast<unsigned>(i));
    WriteFile(scratch / names[i], bytes);
    text += Sha256Line(Sha256Of(bytes), names[i]);
  }
  WriteFile(scratch / "movie.sha256", text);
  EXPECT_EQ(RunIn(scratch.Path(), "sha256sum -c --quiet -- movie.sha256"), 0);

  // sha256sum lists the same names in the same order with the same bytes.
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  WriteFile(scratch / "list", list);
  ASSERT_EQ(RunIn(scratch.Path(), "xargs -0 sha256sum -- < list > theirs"), 0);
  EXPECT_EQ(ReadFile(scratch / "theirs"), text);

  WriteFile(scratch / names[2], "changed");
  EXPECT_NE(RunIn(scratch.Path(), "sha256sum -c --quiet -- movie.sha256 2>/dev/null >/dev/null"), 0);
}

// gzip keeps the CRC-32 of its input in its last eight bytes (little-endian,
// then the size) and computes it with code of its own.
TEST(ChecksumTools, CrcSumAgreesWithGzip) {
  TScratch scratch;
  const std::string bytes = test::MakeBytes(3 * 1457664 + 17, 5);
  WriteFile(scratch / "src", bytes);
  ASSERT_EQ(RunIn(scratch.Path(), "gzip -1 -c -- src > src.gz"), 0);
  const std::string gz = ReadFile(scratch / "src.gz");
  ASSERT_GE(gz.size(), 8u);
  std::uint32_t theirs = 0;
  for (std::size_t i = 4; i-- > 0;) theirs = (theirs << 8) | static_cast<unsigned char>(gz[gz.size() - 8 + i]);
  TCrc32 ours;
  ours.Update(bytes);
  const TCrcFile file = ParseCrcFile(BuildCrcFile("src", static_cast<std::int64_t>(bytes.size()), ours.Value()));
  EXPECT_EQ(file.Crc32, theirs);
  EXPECT_EQ(file.Size, static_cast<std::int64_t>(bytes.size()));
}

// The shells the join script is run with: sh, and dash and BusyBox's where
// they are installed (macOS and the BSDs have their own; these differ enough).
std::vector<std::string> Shells() {
  std::vector<std::string> shells{"sh"};
  if (std::system("command -v dash >/dev/null 2>&1") == 0) shells.push_back("dash");
  if (std::system("busybox sh -c true >/dev/null 2>&1") == 0) shells.push_back("busybox sh");
  return shells;
}

// Runs `script` with `shell` from the folder `from`; its exit status. What
// it says goes to `said` when given.
int RunSh(const std::string& from, const std::string& script, const std::string& shell = "sh",
          const std::string& said = "/dev/null") {
  const int status = std::system(("cd '" + from + "' && " + shell + " '" + script + "' >'" + said + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TSplitOnDisk {
  std::string Source;
  std::vector<std::string> Pieces;
  std::vector<std::string> Sums;  // each piece's SHA-256 in hex
};

// Cuts `source` into pieces of `size` bytes named stem.000 ... in `folder`,
// with stem.sha256 beside them when `sums`.
TSplitOnDisk Split(const std::string& folder, const std::string& stem, const std::string& source, std::size_t size,
                   bool sums) {
  TSplitOnDisk split{source, {}, {}};
  std::string sha256;
  for (std::size_t at = 0, n = 0; at < source.size(); at += size, ++n) {
    char number[16];
    std::snprintf(number, sizeof number, ".%03zu", n);
    const std::string name = stem + number;
    const std::string bytes = source.substr(at, size);
    WriteFile(folder + "/" + name, bytes);
    split.Pieces.push_back(name);
    split.Sums.push_back(Sha256Hex(Sha256Of(bytes)));
    sha256 += Sha256Line(Sha256Of(bytes), name);
  }
  if (sums) WriteFile(folder + "/" + stem + ".sha256", sha256);
  return split;
}

TEST(ChecksumTools, ShJoinsElevenHundredPiecesInNumberOrder) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1100 * 37, 11);
  const TSplitOnDisk split = Split(scratch.Path(), "big", source, 37, false);
  ASSERT_EQ(split.Pieces.size(), 1100u);
  const TShellScript script = BuildShellScript(split.Pieces, "big.bin", split.Sums);
  ASSERT_EQ(script.Error, "");
  WriteFile(scratch / "big.sh", script.Text);
  EXPECT_EQ(RunSh("/", scratch / "big.sh"), 0);  // started from another folder
  EXPECT_TRUE(ReadFile(scratch / "big.bin") == source);
}

TEST(ChecksumTools, NamesThatAShellWouldReadAsCode) {
  TScratch scratch;
  const std::string stem = "-it's $HOME `touch pwned` $(touch pwned) a  b; * \\n";
  const std::string source = test::MakeBytes(1000, 12);
  const TSplitOnDisk split = Split(scratch.Path(), stem, source, 300, false);
  const TShellScript script = BuildShellScript(split.Pieces, stem + ".dat", split.Sums);
  ASSERT_EQ(script.Error, "");
  WriteFile(scratch / "j.sh", script.Text);
  for (const std::string& shell : Shells()) {
    SCOPED_TRACE(shell);
    std::remove((scratch / (stem + ".dat")).c_str());
    EXPECT_EQ(RunSh(scratch.Path(), "j.sh", shell), 0);
    EXPECT_TRUE(ReadFile(scratch / (stem + ".dat")) == source);
    EXPECT_EQ(ReadFile(scratch / "pwned"), "<missing>");
  }
}

// Each piece is checked against the sum the script carries, before anything
// is written: a damaged piece stops it with its name, also when the .sha256
// beside the pieces has lost the piece's line (it is never read). Without
// sums it says that it can't check, and joins.
TEST(ChecksumTools, ChecksEveryPieceWithTheSumsItCarries) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1000, 13);
  const TSplitOnDisk split = Split(scratch.Path(), "m", source, 300, true);
  WriteFile(scratch / "m.sh", BuildShellScript(split.Pieces, "m.dat", split.Sums).Text);
  WriteFile(scratch / "unchecked.sh", BuildShellScript(split.Pieces, "m.dat", {}).Text);
  // A .sha256 cut short: only its first line is left.
  WriteFile(scratch / "m.sha256", ReadFile(scratch / "m.sha256").substr(0, 72));
  std::string damaged = source.substr(300, 300);
  damaged[150] = static_cast<char>(damaged[150] ^ 1);
  for (const std::string& shell : Shells()) {
    SCOPED_TRACE(shell);
    WriteFile(scratch / "m.001", damaged);
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell, scratch / "said"), 1);
    EXPECT_EQ(ReadFile(scratch / "said"), "壊れています: m.001\n");
    EXPECT_EQ(test::FolderEntries(scratch.Path()),
              (std::vector<std::string>{"m.000", "m.001", "m.002", "m.003", "m.sh", "m.sha256", "said", "unchecked.sh"}));

    WriteFile(scratch / "m.001", source.substr(300, 300));
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell), 0);
    EXPECT_TRUE(ReadFile(scratch / "m.dat") == source);
    std::remove((scratch / "m.dat").c_str());

    EXPECT_EQ(RunSh(scratch.Path(), "unchecked.sh", shell, scratch / "said"), 0);
    EXPECT_EQ(ReadFile(scratch / "said"), "チェックサムがないため、分割したファイルが壊れていないか確認できません。\n");
    EXPECT_TRUE(ReadFile(scratch / "m.dat") == source);
    std::remove((scratch / "m.dat").c_str());
    std::remove((scratch / "said").c_str());
  }
}

// What is under the target's name is never truncated, followed or removed:
// a failed run (a piece missing) leaves an existing file as it was, a link
// planted there is replaced by the joined file (what it pointed to stays),
// a folder of that name stops the run, and the joined file gets the bits of
// any new file. Nothing of the script's own is left.
TEST(ChecksumTools, TheScriptNeverTruncatesFollowsOrRemovesAName) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1000, 14);
  const TSplitOnDisk split = Split(scratch.Path(), "m", source, 300, false);
  WriteFile(scratch / "m.sh", BuildShellScript(split.Pieces, "m.dat", split.Sums).Text);
  WriteFile(scratch / "precious", "someone else's file");
  const std::vector<std::string> base{"m.000", "m.001", "m.002", "m.003", "m.sh", "precious"};
  const auto entriesWith = [&base](const std::string& name) {
    std::vector<std::string> entries = base;
    entries.insert(std::lower_bound(entries.begin(), entries.end(), name), name);
    return entries;
  };
  for (const std::string& shell : Shells()) {
    SCOPED_TRACE(shell);
    // An existing target and a missing piece.
    WriteFile(scratch / "m.dat", "old target");
    std::rename((scratch / "m.002").c_str(), (scratch / "gone").c_str());
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell), 1);
    EXPECT_EQ(ReadFile(scratch / "m.dat"), "old target");
    std::rename((scratch / "gone").c_str(), (scratch / "m.002").c_str());
    EXPECT_EQ(test::FolderEntries(scratch.Path()), entriesWith("m.dat"));
    std::remove((scratch / "m.dat").c_str());

    // A link planted under the target's name.
    ASSERT_EQ(::symlink("precious", (scratch / "m.dat").c_str()), 0);
    const mode_t mask = ::umask(027);
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell), 0);
    ::umask(mask);
    EXPECT_EQ(ReadFile(scratch / "precious"), "someone else's file");
    struct stat st {};
    ASSERT_EQ(::lstat((scratch / "m.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(ReadFile(scratch / "m.dat") == source);
    EXPECT_EQ(test::FolderEntries(scratch.Path()), entriesWith("m.dat"));
    std::remove((scratch / "m.dat").c_str());

    // A folder of that name.
    ASSERT_EQ(::mkdir((scratch / "m.dat").c_str(), 0755), 0);
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell), 1);
    EXPECT_EQ(test::FolderEntries(scratch / "m.dat"), std::vector<std::string>{});
    EXPECT_EQ(test::FolderEntries(scratch.Path()), entriesWith("m.dat"));
    ::rmdir((scratch / "m.dat").c_str());
  }
}

// A piece that is missing or damaged stops the script; with the set's
// recovery index beside it, the script names the par2 command that
// rebuilds it.
TEST(ChecksumTools, AMissingOrDamagedPieceNamesPar2WhenTheIndexIsThere) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1000, 15);
  const TSplitOnDisk split = Split(scratch.Path(), "m", source, 300, true);
  WriteFile(scratch / "m.sh", BuildShellScript(split.Pieces, "m.dat", split.Sums).Text);
  std::string damaged = source.substr(300, 300);
  damaged[10] = static_cast<char>(damaged[10] ^ 1);
  const std::string hint = "分割したファイルは par2 で作り直せます:\n  par2 repair m.par2\n（Tavrin の結合でも作り直せます）\n";
  for (const std::string& shell : Shells()) {
    SCOPED_TRACE(shell);
    WriteFile(scratch / "m.001", damaged);
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell, scratch / "said"), 1);
    EXPECT_EQ(ReadFile(scratch / "said"), "壊れています: m.001\n");  // no index, no hint
    WriteFile(scratch / "m.par2", "index");
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell, scratch / "said"), 1);
    EXPECT_EQ(ReadFile(scratch / "said"), "壊れています: m.001\n" + hint);
    std::remove((scratch / "m.001").c_str());
    EXPECT_EQ(RunSh(scratch.Path(), "m.sh", shell, scratch / "said"), 1);
    EXPECT_EQ(ReadFile(scratch / "said"), "見つかりません: m.001\n" + hint);
    EXPECT_EQ(ReadFile(scratch / "m.dat"), "<missing>");
    std::remove((scratch / "m.par2").c_str());
  }
}

}  // namespace
}  // namespace tavrin
