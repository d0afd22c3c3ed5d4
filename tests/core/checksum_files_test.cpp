// The .sha256 and .crc texts: written byte for byte as the programs that read
// them expect, and read back, also in the forms other programs write
// (checksum_tools_test has those programs read ours).
#include "checks/ChecksumFiles.h"
#include "text/PathScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// The lowercase 64-digit hex that Sha256Line writes for Sha256Of("abc"); every expected line and
// every bad line below is built from it.
const std::string AbcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Each row is written with Sha256Line, compared byte for byte, then parsed back to check that the
// name and the hex survive the round trip.
TEST(Sha256File, LinesAsSha256sumWritesThem) {
  const TSha256Digest abc = Sha256Of("abc");
  struct TRow {
    const char* Label;
    std::string Name;
    std::string Line;
  };
  // A name holding a backslash, line feed or carriage return makes the line start with "\" and is
  // written with \\, \n or \r in its place. A name that starts with a space keeps that space after
  // the two-space separator, so the line shows three spaces. A leading "*" in a name stays plain,
  // because the separator is always two spaces and never " *".
  const TRow rows[] = {
      {"plain", "movie.000", AbcHex + "  movie.000\n"},
      {"spaces and quotes stay", " a 'b' \"c\".001", AbcHex + "   a 'b' \"c\".001\n"},
      {"bytes that are no UTF-8 stay", "bad\xff.000", AbcHex + "  bad\xff.000\n"},
      {"backslash escaped", "c\\d.000", "\\" + AbcHex + "  c\\\\d.000\n"},
      {"line feed escaped", "e\nf.000", "\\" + AbcHex + "  e\\nf.000\n"},
      {"carriage return escaped", "a\rb.000", "\\" + AbcHex + "  a\\rb.000\n"},
      {"a leading star is no binary mark", "*x.000", AbcHex + "  *x.000\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(Sha256Line(abc, row.Name), row.Line);
    const TSha256File back = ParseSha256File(row.Line);
    // Where a backslash separates folders, the escaped name leaves the folder once it is
    // unescaped. The line is then reported as one error and not returned as an entry.
    if (!IsNameInItsFolder(row.Name)) {  // "\" separates folders on Windows
      EXPECT_EQ(back.Errors.size(), 1u);
      continue;
    }
    // ASSERT, not EXPECT, because Entries[0] is read next and would be out of range on an empty
    // result.
    ASSERT_EQ(back.Entries.size(), 1u);
    EXPECT_EQ(back.Entries[0].Name, row.Name);
    EXPECT_EQ(back.Entries[0].Hex, AbcHex);
    EXPECT_TRUE(back.Errors.empty());
  }
}

// The mix covers the " *" binary separator, CR LF endings, upper-case hex (read back as lower
// case), an empty line and a final escaped line with no line ending.
TEST(Sha256File, ReadsBinaryModeCrLfAndUpperCase) {
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  const std::string text = AbcHex + " *bin.000\r\n" + upper + "  up.001\r\n\r\n" + "\\" + AbcHex + " *c\\\\d.002";
  const TSha256File file = ParseSha256File(text);
  // The same folder test as in the round trip above decides whether the third line counts as an
  // entry or as an error.
  const bool backslashSeparates = !IsNameInItsFolder("c\\d.002");  // on Windows
  ASSERT_EQ(file.Entries.size(), backslashSeparates ? 2u : 3u);
  EXPECT_EQ(file.Entries[0].Name, "bin.000");
  EXPECT_EQ(file.Entries[1].Name, "up.001");
  EXPECT_EQ(file.Entries[1].Hex, AbcHex);
  if (!backslashSeparates) {
    EXPECT_EQ(file.Entries[2].Name, "c\\d.002");
    EXPECT_EQ(file.Entries[2].Line, 4);  // the empty line counts
  }
  EXPECT_EQ(file.Errors.size(), backslashSeparates ? 1u : 0u);
  // sha256sum ./m.* writes the folder it was given.
  EXPECT_EQ(ParseSha256File(AbcHex + "  ./m.000\n").Entries.at(0).Name, "m.000");
}

// Windows tools write a byte-order mark before the first line.
TEST(Sha256File, AByteOrderMarkIsNoPartOfTheFirstLine) {
  // Here the mark is skipped before the first line, so the name is read as "m.000" and not with
  // the mark's three bytes in front of its hex.
  const TSha256File file = ParseSha256File("\xEF\xBB\xBF" + AbcHex + "  m.000\r\n" + AbcHex + "  m.001\r\n");
  ASSERT_EQ(file.Entries.size(), 2u);
  EXPECT_EQ(file.Entries[0].Name, "m.000");
  EXPECT_TRUE(file.Errors.empty());
  // Only at the start: elsewhere the bytes are part of the line.
  EXPECT_EQ(ParseSha256File(AbcHex + "  m.000\n\xEF\xBB\xBF" + AbcHex + "  m.001\n").Errors.size(), 1u);
  // The .crc reader also skips the mark, so its first key is still read as "size".
  EXPECT_EQ(ParseCrcFile("\xEF\xBB\xBFsize=12\r\ncrc32=0000ABCD\r\n").Size, 12);
}

// Each bad line is kept as an error that holds its line number and its exact text, without the
// line feed. The good line in front of them stays the only entry.
TEST(Sha256File, BadLinesAreReportedWithTheirNumbers) {
  const std::vector<std::string> bad = {
      AbcHex.substr(1) + "  short.000",            // 63 digits
      AbcHex + "x  long.000",                      // 65th character
      "g" + AbcHex.substr(1) + "  nothex.000",     // not hex
      AbcHex + "  ",                               // no name
      AbcHex + " -one-space.000",                  // neither " " nor "*" after the space
      "\\" + AbcHex + "  bad\\tescape.000",         // an escape sha256sum never writes
      "\\" + AbcHex + "  trailing\\",               // a lone backslash at the end
      "SHA256 (bsd.000) = " + AbcHex,               // BSD form: not ours
      // Names that leave the file's folder: never probed, read or joined.
      AbcHex + "  ../secret.txt",
      AbcHex + "  ./../secret.txt",
      AbcHex + "  /etc/passwd",
      AbcHex + "  sub/m.000",
      AbcHex + "  ..",
      AbcHex + "  .",
      AbcHex + "  ./",
      "\\" + AbcHex + "  a\\n/../b",  // escaped, still a folder
  };
  std::string text = Sha256Line(Sha256Of("abc"), "good.000");
  for (const std::string& line : bad) text += line + "\n";
  const TSha256File file = ParseSha256File(text);
  ASSERT_EQ(file.Entries.size(), 1u);
  ASSERT_EQ(file.Errors.size(), bad.size());
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(bad[i]);
    // Checks that errors come in file order, one for each bad line, with none merged or skipped.
    EXPECT_EQ(file.Errors[i].Line, static_cast<int>(i) + 2);
    EXPECT_EQ(file.Errors[i].Text, bad[i]);
  }
}

// BuildCrcFile writes four CR LF lines: filename, filenameutf8, a decimal size and an 8-digit
// upper-case CRC. The filename line holds code page 932 bytes where the name converts and the
// UTF-8 bytes where it doesn't, and any folder in the name is dropped.
TEST(CrcFile, WrittenWithBothNamesAndCrLf) {
  struct TRow {
    const char* Label;
    std::string Name;
    std::string Text;
  };
  const TRow rows[] = {
      {"ASCII", "video.mp4", "filename=video.mp4\r\nfilenameutf8=video.mp4\r\nsize=3\r\ncrc32=352441C2\r\n"},
      {"code page 932", "表.txt", "filename=\x95\x5C.txt\r\nfilenameutf8=表.txt\r\nsize=3\r\ncrc32=352441C2\r\n"},
      {"not in code page 932: native bytes", "😀.bin",
       "filename=😀.bin\r\nfilenameutf8=😀.bin\r\nsize=3\r\ncrc32=352441C2\r\n"},
      {"the folder is left out", "/home/me/a.b", "filename=a.b\r\nfilenameutf8=a.b\r\nsize=3\r\ncrc32=352441C2\r\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const std::string text = BuildCrcFile(row.Name, 3, 0x352441C2);  // the CRC-32 of "abc"
    EXPECT_EQ(text, row.Text);
    const TCrcFile back = ParseCrcFile(text);
    // Reading the file back gives the name without its folder, the same part FileNamePart takes.
    EXPECT_EQ(back.Name, FileNamePart(row.Name));
    EXPECT_EQ(back.Size, 3);
    EXPECT_EQ(back.Crc32, 0x352441C2u);
    EXPECT_TRUE(back.Errors.empty());
  }
  // A size past 32 bits is written out in full, and a small CRC is padded with zeros to 8 digits.
  EXPECT_EQ(BuildCrcFile("big", 5368709120, 0x0000ABCD), "filename=big\r\nfilenameutf8=big\r\nsize=5368709120\r\ncrc32=0000ABCD\r\n");
}

// A line feed or carriage return in the name would break the CR LF lines (a
// reader would take a part of the name, or a line of the name for a key):
// such a name gets no name lines, and the proposed name is then none.
TEST(CrcFile, ANameWithALineBreakGetsNoNameLines) {
  // The third name is built so that, if it were written as is, its lines would read as size and
  // crc32 keys.
  for (const std::string name : {"two\nlines.mp4", "cr\r.mp4", "size=1\r\ncrc32=0.mp4"}) {
    SCOPED_TRACE(name);
    const std::string text = BuildCrcFile(name, 3, 0x352441C2);
    EXPECT_EQ(text, "size=3\r\ncrc32=352441C2\r\n");
    const TCrcFile back = ParseCrcFile(text);
    EXPECT_EQ(back.Name, "");
    EXPECT_EQ(back.Size, 3);
    EXPECT_EQ(back.Crc32, 0x352441C2u);
    EXPECT_EQ(ProposedJoinNameFromCrc(text), "");
  }
}

// Each row gives the name, size and CRC the reader should produce, and the line numbers, counted
// from 1, of the lines it reports as bad.
TEST(CrcFile, ReadsWhatOtherProgramsWrite) {
  struct TRow {
    const char* Label;
    std::string Text;
    std::string Name;
    std::optional<std::int64_t> Size;
    std::optional<std::uint32_t> Crc;
    std::vector<int> ErrorLines;
  };
  // filenameutf8 wins over filename whatever their order, and a later line with the same key wins.
  // Keys are matched in any case, and unknown keys are skipped. A CRC with fewer than 8 digits or
  // a negative size is left unset and reported. 9223372036854775808 is one past the int64 maximum.
  const TRow rows[] = {
      {"name line only, LF ends", "filename=old.zip\nsize=10\ncrc32=abcdef01\n", "old.zip", 10, 0xABCDEF01, {}},
      {"filenameutf8 wins over a later filename", "filenameutf8=ü.bin\r\nfilename=u.bin\r\nsize=1\r\ncrc32=00000000", "ü.bin", 1,
       0u, {}},
      {"the last name line wins", "filename=a\r\nfilename=b\r\nsize=1\r\ncrc32=00000001\r\n", "b", 1, 1u, {}},
      {"code page 932 only: no usable name", "filename=\x95\x5C.txt\r\nsize=1\r\ncrc32=00000001\r\n", "", 1, 1u, {}},
      {"keys in any case, other keys passed over", "FileName=x\r\nversion=2\r\nSIZE=7\r\nCRC32=0000000F\r\n", "x", 7, 15u, {}},
      {"bad size and sum", "filename=x\r\nsize=-1\r\ncrc32=12345\r\n", "x", std::nullopt, std::nullopt, {2, 3}},
      {"size past 64 bits", "size=9223372036854775808\r\n", "", std::nullopt, std::nullopt, {1}},
      {"a line without =", "filename=x\r\ngarbage\r\n", "x", std::nullopt, std::nullopt, {2}},
      {"empty", "", "", std::nullopt, std::nullopt, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TCrcFile file = ParseCrcFile(row.Text);
    EXPECT_EQ(file.Name, row.Name);
    EXPECT_EQ(file.Size, row.Size);
    EXPECT_EQ(file.Crc32, row.Crc);
    std::vector<int> lines;
    for (const auto& error : file.Errors) lines.push_back(error.Line);
    EXPECT_EQ(lines, row.ErrorLines);
  }
}

// A source name loses its folder and last extension; a name with no extension is kept whole.
TEST(ChecksumNames, BesideThePieces) {
  const TChecksumFileNames forSource = ChecksumNamesForSource("/src/movie.avi");
  EXPECT_EQ(forSource.Sha256, "movie.sha256");
  EXPECT_EQ(forSource.Crc, "movie.crc");
  EXPECT_EQ(ChecksumNamesForSource("/src/README").Sha256, "README.sha256");

  struct TRow {
    const char* Piece;
    const char* Sha256;  // nullptr: no numbered piece
    const char* Crc;
  };
  // Only a last extension of three or more digits marks a piece. The paths stay in the piece's
  // folder and drop only that number, so m.avi.001 gives m.avi.sha256 and movie.12 gives nothing.
  const TRow rows[] = {
      {"/d/movie.000", "/d/movie.sha256", "/d/movie.crc"},
      {"/d/movie.1473", "/d/movie.sha256", "/d/movie.crc"},
      {"/d/m.avi.001", "/d/m.avi.sha256", "/d/m.avi.crc"},
      {"/d/movie.avi", nullptr, nullptr},
      {"/d/movie.12", nullptr, nullptr},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Piece);
    const auto paths = ChecksumPathsForPiece(row.Piece);
    ASSERT_EQ(paths.has_value(), row.Sha256 != nullptr);
    if (!paths) continue;
    EXPECT_EQ(paths->Sha256, row.Sha256);
    EXPECT_EQ(paths->Crc, row.Crc);
  }
}

// The proposed name is only the final part of the name line; ".." or a missing name gives an empty
// string.
TEST(ChecksumNames, ProposedJoinNameFromTheCrcFile) {
  struct TRow {
    const char* Label;
    std::string Text;
    std::string Name;
  };
  const TRow rows[] = {
      {"filenameutf8", BuildCrcFile("video.mp4", 1, 0), "video.mp4"},
      {"filename alone", "filename=video.mp4\r\n", "video.mp4"},
      {"no folder can come in", "filenameutf8=../../etc/passwd\r\n", "passwd"},
      {"dot dot", "filenameutf8=..\r\n", ""},
      {"no name", "size=1\r\n", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(ProposedJoinNameFromCrc(row.Text), row.Name);
  }
}

}  // namespace
}  // namespace tavrin
