// The join list's moves, sort state and row order.
#include "join/PasteList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Rows are letters; a mask marks the selected ones with 'x' ("x.xx").
std::vector<bool> Mask(const std::string& mask) {
  // Turns a mask such as "x.xx" into {true, false, true, true}; any character but 'x' reads as
  // unselected.
  std::vector<bool> selected;
  for (char c : mask) selected.push_back(c == 'x');
  return selected;
}

// The inverse of Mask, so a selection after a move can be compared with an expected mask string.
std::string MaskText(const std::vector<bool>& selected) {
  std::string text;
  for (bool s : selected) text += s ? 'x' : '.';
  return text;
}

// One move case: Rows and WantRows are letter strings, one letter a row; Selected and WantSelected
// are masks of the same length; Up picks MoveUpOrder over MoveDownOrder.
struct TMoveCase {
  const char* Label;
  bool Up;
  std::string Rows;
  std::string Selected;
  std::string WantRows;
  std::string WantSelected;
};

// Names the row in test listings and failures.
void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.Label; }

class MoveTest : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(MoveTest, RunsMoveByOneAndSelectionFollows) {
  const TMoveCase& c = GetParam();
  std::vector<bool> selected = Mask(c.Selected);
  // The order functions take the mask by reference and rewrite it, so afterwards selected marks
  // where the moved rows landed; order holds, for each new place, the old row index.
  const auto order = c.Up ? MoveUpOrder(selected) : MoveDownOrder(selected);
  std::vector<char> rows(c.Rows.begin(), c.Rows.end());
  // Reordering letters by the same order shows which row lands at each place, which the expected
  // string then checks.
  ApplyOrder(rows, order);
  EXPECT_EQ(std::string(rows.begin(), rows.end()), c.WantRows) << c.Label;
  EXPECT_EQ(MaskText(selected), c.WantSelected) << c.Label;
}

// Worked case: "ABCDE" with ".xx.x" moved down: the run B C passes D, while E at the bottom cannot
// move, so the rows read "ADBCE" and the run joins E as "..xxx".
INSTANTIATE_TEST_SUITE_P(
    PasteList, MoveTest,
    ::testing::Values(
        TMoveCase{"up: a run at the top stays, the next run passes B", true, "ABCD", "x.xx", "ACDB", "xxx."},
        TMoveCase{"down: two runs each pass one row", false, "ABCD", "x.x.", "BADC", ".x.x"},
        TMoveCase{"up: only the top row selected", true, "ABCD", "x...", "ABCD", "x..."},
        TMoveCase{"down: only the bottom row selected", false, "ABCD", "...x", "ABCD", "...x"},
        TMoveCase{"up: nothing selected", true, "ABCD", "....", "ABCD", "...."},
        TMoveCase{"down: nothing selected", false, "ABCD", "....", "ABCD", "...."},
        TMoveCase{"up: everything selected", true, "ABCD", "xxxx", "ABCD", "xxxx"},
        TMoveCase{"up: a run in the middle, passed row to its bottom", true, "ABCDE", "..xx.", "ACDBE", ".xx.."},
        TMoveCase{"down: a run in the middle, passed row to its top", false, "ABCDE", ".xx..", "ADBCE", "..xx."},
        TMoveCase{"down: a run reaching the bottom joins the run there", false, "ABCDE", ".xx.x", "ADBCE", "..xxx"},
        TMoveCase{"up: a run reaching the top joins the run there", true, "ABCDE", "x.xx.", "ACDBE", "xxx.."},
        TMoveCase{"empty list", true, "", "", "", ""},
        TMoveCase{"one row down", false, "A", "x", "A", "x"}));

// The state is 0 before any click; column c ascending is c + 1 and descending is ~c, a negative
// value. A click on the current column flips direction, and a click on another column starts it
// ascending.
TEST(PasteListSortState, ClicksAlternateOnOneColumnAndRestartOnAnother) {
  struct TClick {
    int Column;
    int WantState;
  };
  const std::vector<TClick> clicks = {
      {0, 1}, {0, ~0}, {0, 1},  // name: ascending, descending, ascending
      {3, 4},                  // size: another column starts ascending
      {2, 3}, {2, ~2}, {3, 4},  // descending by 2, then 3 starts ascending
      {3, ~3}, {3, 4}};
  int state = 0;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    state = NextSortState(state, clicks[i].Column);
    EXPECT_EQ(state, clicks[i].WantState) << "click " << i << " on column " << clicks[i].Column;
  }
}

TEST(PasteListCompare, ReducesToOneAndTurnsRoundWhenDescending) {
  struct TCase {
    int TextResult;
    int State;
    int Want;
  };
  const std::vector<TCase> cases = {
      {-42, 1, -1}, {0, 1, 0}, {7, 1, 1}, {-42, ~0, 1}, {0, ~3, 0}, {7, ~3, -1}};
  for (const TCase& c : cases) {
    EXPECT_EQ(CompareForSortState(c.TextResult, c.State), c.Want)
        << "text result " << c.TextResult << ", state " << c.State;
  }
}

// A plain byte comparison stands in for the locale's.
int ByteCompare(const std::string& a, const std::string& b) { return a.compare(b); }

// Builds a row through MakePasteRow from a file whose Path is folder + "/" + caption + ext; the
// row's Caption starts out as the file's Name, which is caption.
TPasteRow Row(const std::string& caption, const std::string& ext, const std::string& folder,
              std::int64_t size) {
  TPasteFile file;
  file.Path = folder + "/" + caption + ext;
  file.Name = caption;
  file.Ext = ext;
  file.Folder = folder;
  file.Size = size;
  return MakePasteRow(file);
}

// The rows' captions in the order a click on `column` that set `state` gives
// them, the way the list sorts: each row's shown text of the column made
// once, then the texts compared under the state.
std::string SortedCaptions(const std::vector<TPasteRow>& rows, int column, int state) {
  // Keys are built once before sorting, so the comparator only indexes into them and never calls
  // PasteCellText again.
  std::vector<std::string> keys;
  for (const TPasteRow& row : rows) keys.push_back(PasteCellText(row, column));
  // SortOrder returns row indices in sorted order; the comparator gives -1, 0 or 1 for rows a and
  // b.
  const auto order = SortOrder(rows.size(), [&](std::size_t a, std::size_t b) {
    return CompareForSortState(ByteCompare(keys[a], keys[b]), state);
  });
  std::string text;
  for (std::size_t row : order) text += rows[row].Caption;
  return text;
}

TEST(PasteListCompare, EachColumnSortsByItsShownText) {
  const std::vector<TPasteRow> rows = {
      Row("b", ".3", "/z", 9),       // "9バイト"
      Row("c", ".1", "/x", 10000),   // "10,000バイト"
      Row("a", ".2", "/y", 100),     // "100バイト"
  };
  struct TCase {
    int Column;
    int State;
    std::string Want;
  };
  // Size sorts as text, byte by byte: "10,000..." precedes "100..." because ',' (0x2C) is below
  // '0' (0x30), and "100..." precedes "9..." at the first byte, so the captions read c a b.
  const std::vector<TCase> cases = {
      {0, 1, "abc"}, {0, ~0, "cba"},  // caption
      {1, 2, "cab"}, {1, ~1, "bac"},  // extension
      {2, 3, "cab"}, {2, ~2, "bac"},  // folder
      {3, 4, "cab"}, {3, ~3, "bac"},  // size as text: 10,000 < 100 < 9
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SortedCaptions(rows, c.Column, c.State), c.Want) << "column " << c.Column << ", state " << c.State;
}

// Column 0 sorts by the row's Caption, which can change apart from File.Name: the edited "z" sorts
// after "b" while the file keeps its name "a".
TEST(PasteListCompare, AnEditedCaptionSortsColumnZeroNotTheEntrysName) {
  std::vector<TPasteRow> rows = {Row("a", "", "/f", 1), Row("b", "", "/f", 1)};
  rows[0].Caption = "z";
  EXPECT_EQ(SortedCaptions(rows, 0, 1), "bz");
  EXPECT_EQ(rows[0].File.Name, "a");
}

TEST(PasteListTotal, SumsTheSizesOfTheRows) {
  // The sizes are 64-bit: 3 GiB + 3 GiB + 1 already passes what 32 bits hold, so the total must
  // not wrap.
  constexpr std::int64_t GiB = std::int64_t{1} << 30;
  struct TCase {
    const char* Label;
    std::vector<std::int64_t> Sizes;
    std::int64_t Want;
  };
  const std::vector<TCase> cases = {
      {"no rows", {}, 0},
      {"one row", {1457664}, 1457664},
      {"empty files count nothing", {0, 0, 5}, 5},
      {"the same file twice counts twice", {1000, 234, 1000}, 2234},
      {"past 32 bits", {3 * GiB, 3 * GiB, 1}, 6 * GiB + 1},
  };
  for (const TCase& c : cases) {
    TPasteRows rows;
    // TPasteRows owns each row through a unique_ptr, so every row is allocated on its own.
    for (std::int64_t size : c.Sizes) rows.push_back(std::make_unique<TPasteRow>(Row("f", "", "/d", size)));
    EXPECT_EQ(PasteTotal(rows), c.Want) << c.Label;
  }
}

TEST(PasteListCells, SizeTextHasNoSpaceBeforeTheUnit) {
  // Sizes show in whole bytes, digits grouped by commas in threes, with the unit right after the
  // last digit.
  EXPECT_EQ(PasteSizeText(1457664), "1,457,664バイト");
  EXPECT_EQ(PasteSizeText(0), "0バイト");
  EXPECT_EQ(PasteCellText(Row("movie.avi", ".001", "/data", 84672), 3), "84,672バイト");
}

TEST(PasteListRuns, SelectedRowsGroupIntoRuns) {
  // Runs are inclusive index pairs: "xx.x..xxx" gives [0,1], [3,3] and [6,8]; a lone selected row
  // is a run whose First equals Last, and no selection gives no runs.
  const auto runs = SelectedRuns(Mask("xx.x..xxx"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].First, 0u);
  EXPECT_EQ(runs[0].Last, 1u);
  EXPECT_EQ(runs[1].First, 3u);
  EXPECT_EQ(runs[1].Last, 3u);
  EXPECT_EQ(runs[2].First, 6u);
  EXPECT_EQ(runs[2].Last, 8u);
  EXPECT_TRUE(SelectedRuns(Mask("...")).empty());
}

// MoveUpOrder on "..xx." gives 0 2 3 1 4 (the old index at each new place); InverseOrder gives
// each old index its new place, so inverse[1] is 3.
TEST(PasteListOrder, InverseMapsOldRowsToNewPlaces) {
  std::vector<bool> selected = Mask("..xx.");
  const auto order = MoveUpOrder(selected);  // A C D B E
  const auto inverse = InverseOrder(order);
  for (std::size_t row = 0; row < order.size(); ++row) EXPECT_EQ(inverse[order[row]], row) << "row " << row;
  EXPECT_EQ(inverse[1], 3u);  // B went below the run
}

}  // namespace
}  // namespace tavrin
