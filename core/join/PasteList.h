#pragma once
// The join list's rows and arrangement rules, kept apart from any window so
// that they run alone and stay fast for 10,000 rows: the rows and their total,
// the moves, the sort state that the list keeps in its tag, and the order of
// two rows under that state.
//
// An "order" is a permutation: order[newRow] == oldRow.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "sets/MyData.h"
#include "join/RowMarks.h"

namespace tavrin {

// One row of the join list: the entry it owns and the caption it shows.
// The caption starts as File.Name; editing it in place changes only what is
// shown (and what column 0 sorts by), never the entry.
struct TPasteRow {
  TPasteFile File;
  std::string Caption;
  // What the last verify or refused join found, until the list changes.
  std::optional<TRowMark> Mark;
};

TPasteRow MakePasteRow(TPasteFile file);

// The join list's rows, in the order shown. Held by pointer so that moving
// and removing rows shifts only pointers, whatever the rows hold.
using TPasteRows = std::vector<std::unique_ptr<TPasteRow>>;

// The join total (the status bar's "ファイルサイズ"): the sum of the rows'
// sizes as they were when each row was added.
std::int64_t PasteTotal(const TPasteRows& rows);

// Size column text: CommaStr of the size, then "バイト" with no space
// (1457664 -> "1,457,664バイト").
std::string PasteSizeText(std::int64_t size);

// Column texts of a row: 0 caption, 1 extension, 2 folder, 3 size text.
// Any other column gives an empty text.
std::string PasteCellText(const TPasteRow& row, int column);

// Move up: every run of adjacent selected rows moves one place up and the
// unselected row above it goes to the run's lower end; a run at the top stays.
// A, B, C, D with A, C, D selected -> A, C, D, B.
// `selected` is updated so that the flags follow the moved rows.
std::vector<std::size_t> MoveUpOrder(std::vector<bool>& selected);

// Move down, the mirror image: A, B, C, D with A and C selected -> B, A, D, C.
std::vector<std::size_t> MoveDownOrder(std::vector<bool>& selected);

// The sort state (the list's tag): 0 never sorted, c + 1 ascending by column c,
// ~c (that is -(c + 1)) descending by column c.
// A click on column c: ascending unless the list is sorted ascending by c now.
int NextSortState(int state, int column);

// Reduces a text comparison (any sign) to -1, 0, +1 and turns it round when
// `state` is descending. The list sorts by its cells' shown texts
// (PasteCellText), so sizes sort as text: "10,000バイト" < "9バイト".
int CompareForSortState(int textResult, int state);

// The order that sorts `count` rows by `compare(a, b)` (a negative result puts
// row a first). Rows that compare equal keep their order.
template <class Compare>
std::vector<std::size_t> SortOrder(std::size_t count, Compare compare) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; });
  return order;
}

// inverse[oldRow] == newRow.
std::vector<std::size_t> InverseOrder(const std::vector<std::size_t>& order);

// Rearranges `items` by `order` (same size).
template <class T>
void ApplyOrder(std::vector<T>& items, const std::vector<std::size_t>& order) {
  std::vector<T> moved;
  moved.reserve(items.size());
  for (std::size_t old : order) moved.push_back(std::move(items[old]));
  items = std::move(moved);
}

// Runs of adjacent selected rows, as [first, last] pairs, top to bottom.
struct TRowRun {
  std::size_t First = 0;
  std::size_t Last = 0;
};
std::vector<TRowRun> SelectedRuns(const std::vector<bool>& selected);

}  // namespace tavrin
