/*
 * Checks that BuildBatchText turns piece names and a joined name into a copy /b batch text, and
 * checks ProposedBatchName. The helpers make numbered piece names, split a text on CR LF and count
 * substrings. The table tests fix the one-line form and the long form through _tvwork1 and
 * _tvwork2 once the first line passes 200 bytes. They also fix how bytes are counted under that
 * rule and which names are refused.
 */
#include "split/BatchText.h"
#include "text/PathScan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Pieces("m", 3) gives m.000, m.001 and m.002; %03d pads to three digits, and from 1000 the suffix
// just grows.
std::vector<std::string> Pieces(const std::string& base, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", i);
    names.push_back(base + suffix);
  }
  return names;
}

// Splits on CR LF only. The text after the last separator is always pushed, so a text without CR
// LF gives one line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string Repeat(const std::string& s, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += s;
  return result;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Searching again from at + 1 also counts overlapping matches.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The first row is 55 bytes: 8 for "copy /b ", 3 × 11 for the quoted pieces, 2 plus signs, a space
// and 11 for the quoted target. The file's CR LF makes 57.
TEST(BatchText, OneLineTexts) {
  struct TRow {
    const char* Label;
    std::vector<std::string> Pieces;
    std::string Joined;
    std::string Text;
  };
  const TRow rows[] = {
      {"short form", {"movie.000", "movie.001", "movie.002"}, "movie.mpg",
       "copy /b \"movie.000\"+\"movie.001\"+\"movie.002\" \"movie.mpg\""},
      {"one piece", {"data.000"}, "data", "copy /b \"data.000\" \"data\""},
      {"no piece", {}, "data", ""},
      {"written in code page 932", {"表.000", "ﾃﾞｰﾀ.001"}, "表.txt",
       "copy /b \"\x95\x5C.000\"+\"\xC3\xDE\xB0\xC0.001\" \"\x95\x5C.txt\""},
      {"percent doubled", {"100%.000", "100%.001"}, "100%.dat",
       "copy /b \"100%%.000\"+\"100%%.001\" \"100%%.dat\""},
      {"joined name is the file-name part", {"m.000"}, "/home/me/m.mpg", "copy /b \"m.000\" \"m.mpg\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    const TBatchText batch = BuildBatchText(row.Pieces, row.Joined);
    EXPECT_EQ(batch.Error, "");
    EXPECT_EQ(batch.Text, row.Text);
  }
  // The file adds one CR LF.
  EXPECT_EQ(BuildBatchText(rows[0].Pieces, rows[0].Joined).Text.size() + 2, 57u);
}

// "copy /b " and one quoted 12-byte name make 22 bytes, and each further +"name" adds 15. So 12
// pieces reach 187 and go on, while 13 reach 202 and end the line. The 14th piece then joins
// _tvwork2 on the last line.
TEST(BatchText, LongFormOfFourteenPieces) {
  const TBatchText batch = BuildBatchText(Pieces("sample01", 14), "sample01.dat");
  EXPECT_EQ(batch.Error, "");
  const std::string expected =
      "copy /b \"sample01.000\"+\"sample01.001\"+\"sample01.002\"+\"sample01.003\"+\"sample01.004\"+"
      "\"sample01.005\"+\"sample01.006\"+\"sample01.007\"+\"sample01.008\"+\"sample01.009\"+\"sample01.010\"+"
      "\"sample01.011\"+\"sample01.012\" \"_tvwork1\"\r\n"
      "copy \"_tvwork1\" \"_tvwork2\"\r\n"
      "copy /b \"_tvwork2\"+\"sample01.013\" \"sample01.dat\"\r\n"
      "Del \"_tvwork1\"\r\n"
      "Del \"_tvwork2\"";
  EXPECT_EQ(batch.Text, expected);
}

// 13 pieces fit one line: 202 bytes of pieces, then a space and the quoted 12-byte target, give
// 217.
TEST(BatchText, ThirteenPiecesMakeOneLine) {
  const TBatchText batch = BuildBatchText(Pieces("sample01", 13), "sample01.dat");
  EXPECT_EQ(Count(batch.Text, "\r\n"), 0u);
  EXPECT_EQ(batch.Text.size(), 217u);
  EXPECT_TRUE(batch.Text.ends_with(" \"sample01.dat\""));
}

// Later join lines open with "copy /b "_tvwork2"", 18 bytes. At 12 more pieces the line is at 198
// and takes a 13th, giving 13 + 13 + 4 = 30. A copy line sits between the join lines, and two Del
// lines close the text.
TEST(BatchText, ThirtyPiecesMakeThreeJoinLines) {
  const std::vector<std::string> lines = Lines(BuildBatchText(Pieces("sample01", 30), "sample01.dat").Text);
  ASSERT_EQ(lines.size(), 7u);
  const std::string copyLine = "copy \"_tvwork1\" \"_tvwork2\"";
  const std::size_t joinLines[] = {0, 2, 4};
  const std::size_t piecesPerLine[] = {13, 13, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("join line " + std::to_string(i));
    EXPECT_EQ(Count(lines[joinLines[i]], "\"sample01.0"), piecesPerLine[i]);
    EXPECT_TRUE(lines[joinLines[i]].starts_with(i == 0 ? "copy /b \"sample01.000\"" : "copy /b \"_tvwork2\"+"));
    EXPECT_TRUE(lines[joinLines[i]].ends_with(i == 2 ? " \"sample01.dat\"" : " \"_tvwork1\""));
  }
  EXPECT_EQ(lines[1], copyLine);
  EXPECT_EQ(lines[3], copyLine);
  EXPECT_EQ(lines[5], "Del \"_tvwork1\"");
  EXPECT_EQ(lines[6], "Del \"_tvwork2\"");
}

// The first line is "copy /b " (8 bytes) and one quoted name; at 200 bytes it
// takes the next piece with a +, at 201 it ends. Lengths are counted in the
// bytes written: code page 932 bytes, "%" written twice.
TEST(BatchText, TheTwoHundredByteRule) {
  const std::string hyo = "表";  // 3 bytes in UTF-8, 2 in code page 932
  struct TRow {
    const char* Label;
    std::string FirstPiece;
    bool LongForm;
  };
  // 190 a's quoted make 192 bytes; with the 8 of "copy /b " that is exactly 200, so "b" follows
  // with a +. 191 a's make 201, which ends the line. 95 × 表 is 190 bytes as written, and 189 a's
  // with a doubled % make 201.
  const TRow rows[] = {
      {"200 bytes goes on", std::string(190, 'a'), false},
      {"201 bytes ends the line", std::string(191, 'a'), true},
      {"double-byte names count 2 each: 200", Repeat(hyo, 95), false},
      {"double-byte names count 2 each: 202", Repeat(hyo, 96), true},
      {"a doubled % counts 2: 201", std::string(189, 'a') + "%", true},
      {"a doubled % counts 2: 200", std::string(188, 'a') + "%", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    const TBatchText batch = BuildBatchText({row.FirstPiece, "b"}, "s");
    EXPECT_EQ(batch.Error, "");
    EXPECT_EQ(batch.Text.find("_tvwork1") != std::string::npos, row.LongForm) << batch.Text.size();
  }
}

// Each bad name is tried as the second piece and, where it is a bare file name, as the joined
// name. Both ways must give no text and an error that names it.
TEST(BatchText, NamesThatCannotBeWrittenAreRefused) {
  struct TRow {
    const char* Label;
    std::string Name;
  };
  const TRow rows[] = {
      {"double quote", "a\"b"},
      {"carriage return", "a\rb"},
      {"line feed", "a\nb"},
      {"tab", "a\tb"},
      {"outside code page 932", "caf\xC3\xA9"},  // é
      {"wildcard *", "a*b"},
      {"wildcard ?", "a?b"},
      {"backslash", "a\\b"},
      {"yen sign, written as a backslash", "a¥b"},
      {"colon", "a:b"},
      {"redirection", "a>b"},
      {"not UTF-8", "a\x95\x5C"},
      // Code page 932 writes these with bytes that Windows reads as other
      // characters: the batch would name a file that doesn't exist.
      {"wave dash 〜", "a〜b"},
      {"minus sign −", "a−b"},
      {"em dash —", "a—b"},
      {"double vertical line ‖", "a‖b"},
      {"cent sign ¢", "a¢b"},
      {"pound sign £", "a£b"},
      {"not sign ¬", "a¬b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    const TBatchText asPiece = BuildBatchText({"ok.000", row.Name + ".001"}, "ok.dat");
    EXPECT_EQ(asPiece.Text, "");
    EXPECT_NE(asPiece.Error.find(row.Name + ".001"), std::string::npos) << asPiece.Error;
    EXPECT_NE(asPiece.Error.find("バッチファイル"), std::string::npos) << asPiece.Error;
    // The source comes as a file name; on Windows "\\" and ":" can't be in one.
    if (FileNamePart(row.Name) != row.Name) continue;
    const TBatchText asSource = BuildBatchText({"ok.000"}, row.Name);
    EXPECT_EQ(asSource.Text, "");
    EXPECT_NE(asSource.Error.find(row.Name), std::string::npos) << asSource.Error;
  }
}

// The proposal drops only the last extension of the file-name part and adds .bat. A dot in a
// folder name, or no extension at all, leaves the name whole.
TEST(BatchText, ProposedBatchName) {
  struct TRow {
    const char* Source;
    const char* Proposed;
  };
  const TRow rows[] = {
      {"/data/movie.mpg", "movie.bat"},
      {"/data/archive.tar.gz", "archive.tar.bat"},
      {"/data/data", "data.bat"},
      {"/My.Files/README", "README.bat"},
      {"movie.mpg", "movie.bat"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProposedBatchName(row.Source), row.Proposed) << row.Source;
  }
}

}  // namespace
}  // namespace tavrin
