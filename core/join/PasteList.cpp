/*
 * Builds the join list's rows, their total and column texts, and the permutations that rearrange
 * the list. The move and sort functions return an order (order[newRow] == oldRow) for ApplyOrder,
 * and the moves also rewrite `selected` so the flags follow their rows.
 */
#include "join/PasteList.h"

#include <utility>

namespace tavrin {

TPasteRow MakePasteRow(TPasteFile file) {
  TPasteRow row;
  row.Caption = file.Name;
  // The caption is copied before `file` is moved from.
  row.File = std::move(file);
  return row;
}

std::int64_t PasteTotal(const TPasteRows& rows) {
  std::int64_t total = 0;
  for (const auto& row : rows) total += row->File.Size;
  return total;
}

std::string PasteSizeText(std::int64_t size) { return CommaStr(size) + "バイト"; }

std::string PasteCellText(const TPasteRow& row, int column) {
  switch (column) {
    case 0: return row.Caption;
    case 1: return row.File.Ext;
    case 2: return row.File.Folder;
    case 3: return PasteSizeText(row.File.Size);
    default: return {};
  }
}

// Both moves walk the rows once and exchange a selected row with the
// unselected neighbour it passes, so a run moves by one place and the passed
// row ends up at the run's other end.
std::vector<std::size_t> MoveUpOrder(std::vector<bool>& selected) {
  std::vector<std::size_t> order(selected.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  for (std::size_t i = 1; i < selected.size(); ++i) {
    // Going top-down, a moved row's flag lands at i - 1. Example: flags 1,0,1,1 swap at i = 2,
    // giving order 0,2,1,3, then at i = 3, giving 0,2,3,1.
    if (selected[i] && !selected[i - 1]) {
      std::swap(order[i - 1], order[i]);
      selected[i - 1] = true;
      selected[i] = false;
    }
  }
  return order;
}

std::vector<std::size_t> MoveDownOrder(std::vector<bool>& selected) {
  std::vector<std::size_t> order(selected.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Counts i down from size - 1 to 1, so an empty list runs no pass.
  for (std::size_t i = selected.size(); i-- > 1;) {
    if (selected[i - 1] && !selected[i]) {
      std::swap(order[i - 1], order[i]);
      selected[i - 1] = false;
      selected[i] = true;
    }
  }
  return order;
}

// State 3 (ascending by column 2) clicked on column 2 gives ~2 = -3. Clicking again gives 3.
int NextSortState(int state, int column) { return state == column + 1 ? ~column : column + 1; }

int CompareForSortState(int textResult, int state) {
  // Reduced to a sign first, so negating it below cannot overflow.
  const int reduced = (textResult > 0) - (textResult < 0);
  return state < 0 ? -reduced : reduced;
}

std::vector<std::size_t> InverseOrder(const std::vector<std::size_t>& order) {
  std::vector<std::size_t> inverse(order.size());
  // `order` must hold each index below its size exactly once.
  for (std::size_t row = 0; row < order.size(); ++row) inverse[order[row]] = row;
  return inverse;
}

std::vector<TRowRun> SelectedRuns(const std::vector<bool>& selected) {
  std::vector<TRowRun> runs;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    // Extends the last run only when i directly follows its last row.
    if (!runs.empty() && runs.back().Last + 1 == i) {
      runs.back().Last = i;
    } else {
      runs.push_back({i, i});
    }
  }
  return runs;
}

}  // namespace tavrin
