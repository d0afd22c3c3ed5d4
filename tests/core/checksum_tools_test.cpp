// What programs that are not ours make of the files we write for them:
// sha256sum reads our .sha256 and writes the same text, gzip's own CRC-32
// equals the .crc's, and sh runs the join script on real pieces, names that a
// shell would otherwise read as code included. POSIX only: it runs sh,
// sha256sum, gzip and xargs.
#include "ChecksumFiles.h"
#include "ShellScript.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using test::ReadFile;
using test::TScratch;
using test::WriteFile;

// Runs a shell command in `folder`; its exit status.
int RunIn(const std::string& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// Runs `script` with sh from the folder `from`; its exit status.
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

TEST(ChecksumTools, ShJoinsElevenHundredPiecesInNumberOrder) {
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

TEST(ChecksumTools, NamesThatAShellWouldReadAsCode) {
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

TEST(ChecksumTools, StopsOnADamagedPieceAndJoinsWithoutAChecksumFile) {
  TScratch scratch;
  const std::string source = test::MakeBytes(1000, 13);
  const TSplitOnDisk split = Split(scratch.Path(), "m", source, 300, true);
  WriteFile(scratch / "m.sh", BuildShellScript(split.Pieces, "m.dat", "m.sha256").Text);

  std::string damaged = source.substr(300, 300);
  damaged[150] = static_cast<char>(damaged[150] ^ 1);
  WriteFile(scratch / "m.001", damaged);
  EXPECT_EQ(RunSh(scratch.Path(), "m.sh"), 1);
  EXPECT_EQ(ReadFile(scratch / "m.dat"), "<missing>");  // nothing written

  // With the set's recovery index beside the pieces, the failed check
  // names the par2 command that rebuilds the piece.
  const auto stderrOf = [&scratch] {
    const int status = std::system(("cd '" + scratch.Path() + "' && sh m.sh >/dev/null 2>stderr.txt").c_str());
    EXPECT_NE(status, 0);
    return ReadFile(scratch / "stderr.txt");
  };
  EXPECT_EQ(stderrOf().find("par2 repair"), std::string::npos);
  WriteFile(scratch / "m.par2", "index");
  EXPECT_NE(stderrOf().find("壊れた断片は par2 で作り直せます:\n  par2 repair m.par2\n"), std::string::npos);
  EXPECT_EQ(RunSh(scratch.Path(), "m.sh"), 1);

  // Without m.sha256 there is nothing to check against.
  WriteFile(scratch / "m.001", source.substr(300, 300));
  std::remove((scratch / "m.sha256").c_str());
  EXPECT_EQ(RunSh(scratch.Path(), "m.sh"), 0);
  EXPECT_TRUE(ReadFile(scratch / "m.dat") == source);
}

}  // namespace
}  // namespace tavrin
