// The join's check plan against a set's checksum files, and the texts that
// name what is wrong, on an imagined disk.
#include "checks/ChecksumCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using K = TListProblem::TKind;

// A fake disk: the returned TExists answers true only for paths in the copied set.
TExists On(const std::set<std::string>& disk) {
  return [disk](const std::string& path) { return disk.count(path) > 0; };
}

// A .sha256 is taken before a .crc, named after the set's stem in the rows' folder. None is found
// unless every row is a numbered piece of one set in one folder; an empty list finds none.
TEST(ChecksumSource, OneSetInOneFolderWithItsFile) {
  struct TRow {
    const char* Label;
    std::vector<std::string> List;
    std::set<std::string> Disk;
    TChecksumSource::TKind Kind;
    const char* Path;
  };
  using S = TChecksumSource::TKind;
  const std::set<std::string> both = {"/d/m.sha256", "/d/m.crc"};
  const TRow rows[] = {
      {"sha256 first", {"/d/m.000", "/d/m.001"}, both, S::Sha256, "/d/m.sha256"},
      {"crc alone", {"/d/m.001", "/d/m.000"}, {"/d/m.crc"}, S::Crc, "/d/m.crc"},
      {"past a thousand", {"/d/m.999", "/d/m.1000"}, both, S::Sha256, "/d/m.sha256"},
      {"no checksum file", {"/d/m.000"}, {}, S::None, ""},
      {"a row of another set", {"/d/m.000", "/d/n.001"}, both, S::None, ""},
      {"a row in another folder", {"/d/m.000", "/e/m.001"}, both, S::None, ""},
      {"a row that is no piece", {"/d/m.000", "/d/m.txt"}, both, S::None, ""},
      {"empty list", {}, both, S::None, ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TChecksumSource source = FindChecksumSource(row.List, On(row.Disk));
    EXPECT_EQ(source.Kind, row.Kind);
    EXPECT_EQ(source.Path, row.Path);
  }
}

// m.000 .. m.004 named in the file, abc's sum on each.
TSha256File FiveLines() {
  // Line i holds the SHA-256 of the text of i, so m.001's expected sum is Sha256Of("1"), as a
  // later test checks.
  std::string text;
  for (int i = 0; i < 5; ++i) text += Sha256Line(Sha256Of(std::to_string(i)), "m.00" + std::to_string(i));
  return ParseSha256File(text);
}

// Puts each name in /d/, the folder that All() and the disk sets use.
std::vector<std::string> In(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back("/d/" + name);
  return paths;
}

std::set<std::string> All() {
  return {"/d/m.000", "/d/m.001", "/d/m.002", "/d/m.003", "/d/m.004", "/d/m.005", "/d/m.sha256"};
}

// Each row checks the kind and name of every problem in order; Complete() must be true just when
// there are none.
TEST(ListCheck, ProblemsOfTheListAgainstTheFile) {
  struct TRow {
    const char* Label;
    std::vector<std::string> List;
    std::set<std::string> Disk;
    std::vector<TListProblem> Problems;
  };
  std::set<std::string> withoutTwo = All();
  withoutTwo.erase("/d/m.002");
  std::set<std::string> withoutThree = All();
  withoutThree.erase("/d/m.003");
  // m.000 listed three times gives one Duplicated problem. In the last row the list is m.004,
  // m.005, m.001 twice and m.003, and the disk holds 001, 002, 004 and 005. So m.000 is on
  // neither, m.002 is on disk but unlisted, m.003 is listed but gone, and m.005 isn't in the file.
  // m.001 repeats, and m.004 starts the wrong order. The problems come sorted by kind in that
  // sequence.
  const TRow rows[] = {
      {"complete, in order", {"m.000", "m.001", "m.002", "m.003", "m.004"}, All(), {}},
      {"a piece missing everywhere", {"m.000", "m.001", "m.003", "m.004"}, withoutTwo, {{K::Missing, "m.002"}}},
      {"a piece on disk, not in the list", {"m.000", "m.001", "m.002", "m.003"}, All(), {{K::NotInList, "m.004"}}},
      {"a row gone from the disk", {"m.000", "m.001", "m.002", "m.003", "m.004"}, withoutThree, {{K::NotOnDisk, "m.003"}}},
      {"a row the file doesn't name", {"m.000", "m.001", "m.002", "m.003", "m.004", "m.005"}, All(),
       {{K::NotInFile, "m.005"}}},
      {"a duplicated row, named once", {"m.000", "m.000", "m.001", "m.002", "m.003", "m.004", "m.000"}, All(),
       {{K::Duplicated, "m.000"}}},
      {"two rows swapped", {"m.000", "m.002", "m.001", "m.003", "m.004"}, All(), {{K::OutOfOrder, "m.002"}}},
      {"everything at once, kinds in order",
       {"m.004", "m.005", "m.001", "m.001", "m.003"},
       {"/d/m.001", "/d/m.002", "/d/m.004", "/d/m.005"},
       {{K::Missing, "m.000"}, {K::NotInList, "m.002"}, {K::NotOnDisk, "m.003"}, {K::NotInFile, "m.005"},
        {K::Duplicated, "m.001"}, {K::OutOfOrder, "m.004"}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TListCheck check = CheckListAgainstSha256(In(row.List), FiveLines(), On(row.Disk));
    ASSERT_EQ(check.Problems.size(), row.Problems.size());
    for (std::size_t i = 0; i < row.Problems.size(); ++i) {
      SCOPED_TRACE("problem " + std::to_string(i));
      EXPECT_EQ(check.Problems[i].Kind, row.Problems[i].Kind);
      EXPECT_EQ(check.Problems[i].Name, row.Problems[i].Name);
    }
    EXPECT_EQ(check.Complete(), row.Problems.empty());
  }
}

// Expected holds one sum per list row, in list order. It is empty for x.000, which the file
// doesn't name, and repeated for the duplicated m.001. An entry in Errors becomes a BadLine
// problem named by its line number, 7.
TEST(ListCheck, EachRowGetsItsLineAndBadLinesAreProblems) {
  TSha256File file = FiveLines();
  file.Errors.push_back({7, "garbage"});
  const TListCheck check = CheckListAgainstSha256(In({"m.001", "x.000", "m.001"}), file, On({"/d/m.001", "/d/x.000"}));
  ASSERT_EQ(check.Expected.size(), 3u);
  EXPECT_EQ(check.Expected[0], Sha256Hex(Sha256Of("1")));
  EXPECT_EQ(check.Expected[1], "");
  EXPECT_EQ(check.Expected[2], Sha256Hex(Sha256Of("1")));
  ASSERT_FALSE(check.Problems.empty());
  EXPECT_EQ(check.Problems.back().Kind, K::BadLine);

  // sha256sum ./m.* names the pieces with "./".
  const TSha256File dotted = ParseSha256File(Sha256Line(Sha256Of("0"), "./m.000") + Sha256Line(Sha256Of("1"), "./m.001"));
  // The "./" prefix is set aside when matching, so the list is complete and row 1 gets the sum of
  // "1".
  const TListCheck same = CheckListAgainstSha256(In({"m.000", "m.001"}), dotted, On(All()));
  EXPECT_TRUE(same.Complete());
  EXPECT_EQ(same.Expected[1], Sha256Hex(Sha256Of("1")));
  EXPECT_EQ(check.Problems.back().Name, "7");
}

// Beside a .crc alone, the numbered run on disk decides whether the list is
// the whole set.
TEST(ListCheck, AgainstTheRunOnDisk) {
  struct TRow {
    const char* Label;
    std::vector<std::string> List;
    std::set<std::string> Disk;
    std::vector<TListProblem> Problems;
  };
  const std::set<std::string> four = {"/d/m.000", "/d/m.001", "/d/m.002", "/d/m.003"};
  const std::set<std::string> fromOne = {"/d/m.001", "/d/m.002", "/d/m.003"};
  const std::set<std::string> gap = {"/d/m.000", "/d/m.001", "/d/m.003"};
  // A run may start at .001, so .001 to .003 on disk with the same list is complete. A piece on
  // disk that the list leaves out is NotInList. A number inside the run that is absent from both
  // disk and list is Missing. A listed row absent from the disk is NotOnDisk.
  const TRow rows[] = {
      {"the whole run", {"m.000", "m.001", "m.002", "m.003"}, four, {}},
      {"the whole run from .001", {"m.001", "m.002", "m.003"}, fromOne, {}},
      {"a partial list", {"m.000", "m.001"}, four, {{K::NotInList, "m.002"}, {K::NotInList, "m.003"}}},
      {"the middle left out", {"m.000", "m.001", "m.003"}, four, {{K::NotInList, "m.002"}}},
      {"a gap on disk", {"m.000", "m.001", "m.003"}, gap, {{K::Missing, "m.002"}}},
      {"a row twice", {"m.000", "m.001", "m.001", "m.002", "m.003"}, four, {{K::Duplicated, "m.001"}}},
      {"rows out of order", {"m.001", "m.000", "m.002", "m.003"}, four, {{K::OutOfOrder, "m.001"}}},
      {"a row gone", {"m.000", "m.001", "m.002", "m.003"}, {"/d/m.000", "/d/m.001", "/d/m.002"},
       {{K::NotOnDisk, "m.003"}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    const TListCheck check = CheckListAgainstRun(In(row.List), On(row.Disk));
    ASSERT_EQ(check.Problems.size(), row.Problems.size());
    for (std::size_t i = 0; i < row.Problems.size(); ++i) {
      SCOPED_TRACE("problem " + std::to_string(i));
      EXPECT_EQ(check.Problems[i].Kind, row.Problems[i].Kind);
      EXPECT_EQ(check.Problems[i].Name, row.Problems[i].Name);
    }
    EXPECT_EQ(check.Complete(), row.Problems.empty());
  }
}

// With only damaged names, VerifyReportText equals DamageReportText. List problems follow as
// lines, BadLine's name becomes the line number, and the request to send again appears only when
// something is damaged or missing.
TEST(ChecksumTexts, VerifyReportSaysWhatWasNotChecked) {
  EXPECT_EQ(VerifyReportText({"m.001"}, {}, {}), DamageReportText({"m.001"}, {}));
  EXPECT_EQ(VerifyReportText({"m.001"}, {"m.002"}, {{K::NotInList, "m.003"}, {K::NotInFile, "x.000"}, {K::BadLine, "9"}}),
            "「m.001」が壊れています。\r\n"
            "「m.002」が見つかりません。\r\n"
            "「m.003」が一覧にありません。\r\n"
            "「x.000」はチェックサムファイルに記載されていません。\r\n"
            "チェックサムファイルの 9 行目を読み取れません。\r\n"
            "これらの分割したファイルをもう一度送ってもらうか、コピーし直してください。");
  // Nothing damaged or missing: no request to send again.
  EXPECT_EQ(VerifyReportText({}, {}, {{K::NotInList, "m.003"}}), "「m.003」が一覧にありません。");
}

// The question names the checksum file by its file-name part and lists the problems in the order
// given, not sorted by kind.
TEST(ChecksumTexts, QuestionNamesTenAndCountsTheRest) {
  const std::vector<TListProblem> few = {{K::Missing, "m.002"}, {K::NotInFile, "x.000"}, {K::Duplicated, "m.001"},
                                         {K::OutOfOrder, "m.004"}, {K::NotInList, "m.005"}, {K::BadLine, "3"}};
  EXPECT_EQ(ListProblemsQuestion("/d/m.sha256", few),
            "チェックサムファイル「m.sha256」と結合するファイルが一致しません。\r\n"
            "「m.002」が見つかりません。\r\n"
            "「x.000」はチェックサムファイルに記載されていません。\r\n"
            "「m.001」が一覧に重複しています。\r\n"
            "「m.004」から先の順番がチェックサムファイルと異なります。\r\n"
            "「m.005」が一覧にありません。\r\n"
            "チェックサムファイルの 3 行目を読み取れません。\r\n"
            "このまま結合しますか。");

  // Of 1234 problems, the first ten, p.1000 to p.1009, are named, and the other 1,224 are counted
  // with a thousands comma.
  std::vector<TListProblem> many;
  for (int i = 0; i < 1234; ++i) many.push_back({K::Missing, "p." + std::to_string(1000 + i)});
  const std::string question = ListProblemsQuestion("m.sha256", many);
  EXPECT_NE(question.find("「p.1009」"), std::string::npos);
  EXPECT_EQ(question.find("「p.1010」"), std::string::npos);
  EXPECT_TRUE(question.ends_with("\r\nほか 1,224 件の問題があります。\r\nこのまま結合しますか。"));
}

// Paths are cut to their file-name part, and damaged names come before missing ones.
TEST(ChecksumTexts, DamageReport) {
  EXPECT_EQ(DamageReportText({"/d/m.003"}, {"m.007"}),
            "「m.003」が壊れています。\r\n"
            "「m.007」が見つかりません。\r\n"
            "これらの分割したファイルをもう一度送ってもらうか、コピーし直してください。");
  // 12 damaged plus 1 missing make 13 names. The first ten, m.100 to m.109, are listed, and m.110,
  // m.111 and m.999 make the 3 counted. Empty input gives empty text.
  std::vector<std::string> damaged;
  for (int i = 0; i < 12; ++i) damaged.push_back("m." + std::to_string(100 + i));
  const std::string text = DamageReportText(damaged, {"m.999"});
  EXPECT_NE(text.find("「m.109」が壊れています。"), std::string::npos);
  EXPECT_EQ(text.find("m.110"), std::string::npos);
  EXPECT_EQ(text.find("m.999"), std::string::npos);
  EXPECT_NE(text.find("\r\nほか 3 個の分割したファイルも壊れているか、見つかりません。\r\n"), std::string::npos);
  EXPECT_EQ(DamageReportText({}, {}), "");
}

TEST(ChecksumTexts, EndLinesAndVerifyTexts) {
  // A count over 999 gets a comma, as in 2,210.
  EXPECT_EQ(Sha256CheckedLine(12), "SHA-256 で 12 個の分割したファイルを確認しました。");
  EXPECT_EQ(Sha256CheckedLine(2210), "SHA-256 で 2,210 個の分割したファイルを確認しました。");
  EXPECT_EQ(Crc32CheckedLine(), "CRC-32 で結合したファイルを確認しました。");
  EXPECT_EQ(AllIntactText(5), "5 個の分割したファイルはすべて正常です。");
  EXPECT_EQ(CrcMismatchText("/d/m.crc"),
            "結合したファイルのサイズまたは CRC-32 が、チェックサムファイル「m.crc」と一致しません。\r\n"
            "ファイルをもう一度送ってもらうか、コピーし直してください。");
}

}  // namespace
}  // namespace tavrin
