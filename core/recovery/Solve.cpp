#include "recovery/Solve.h"

#include <utility>

#include "recovery/Galois16.h"

namespace tavrin::recovery {

namespace {

using TRow = std::vector<TGf16>;

// row ^= factor * other
void AddScaled(TRow& row, const TRow& other, TGf16 factor) {
  if (factor == 0) return;
  for (std::size_t i = 0; i < row.size(); ++i) row[i] ^= GfMultiply(factor, other[i]);
}

void Scale(TRow& row, TGf16 factor) {
  for (TGf16& value : row) value = GfMultiply(factor, value);
}

// The inverse of `matrix` (square, known to be regular) by Gauss-Jordan.
std::vector<TRow> Invert(std::vector<TRow> matrix) {
  const std::size_t k = matrix.size();
  std::vector<TRow> inverse(k, TRow(k, 0));
  for (std::size_t i = 0; i < k; ++i) inverse[i][i] = 1;
  for (std::size_t column = 0; column < k; ++column) {
    std::size_t pivot = column;
    while (matrix[pivot][column] == 0) ++pivot;  // exists: the rows are independent
    std::swap(matrix[pivot], matrix[column]);
    std::swap(inverse[pivot], inverse[column]);
    const TGf16 scale = GfInverse(matrix[column][column]);
    Scale(matrix[column], scale);
    Scale(inverse[column], scale);
    for (std::size_t row = 0; row < k; ++row) {
      if (row == column) continue;
      const TGf16 factor = matrix[row][column];
      AddScaled(matrix[row], matrix[column], factor);
      AddScaled(inverse[row], inverse[column], factor);
    }
  }
  return inverse;
}

}  // namespace

std::optional<TSolution> SolveLost(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available) {
  const std::size_t k = lost.size();
  TSolution solution;
  if (k == 0) return solution;
  if (available.size() < k) return std::nullopt;
  std::vector<TGf16> constants;
  for (std::uint32_t index : lost) constants.push_back(InputSliceConstant(index));

  // Rows are taken in order while each adds to the rank: a row that depends
  // on those taken (a singular choice) is passed over for the next spare.
  std::vector<TRow> reduced;            // the rows taken, reduced, each with its pivot
  std::vector<std::size_t> pivots;
  std::vector<TRow> taken;
  for (std::uint16_t exponent : available) {
    TRow row(k);
    for (std::size_t l = 0; l < k; ++l) row[l] = GfPower(constants[l], exponent);
    TRow rest = row;
    for (std::size_t r = 0; r < reduced.size(); ++r) AddScaled(rest, reduced[r], rest[pivots[r]]);
    std::size_t pivot = 0;
    while (pivot < k && rest[pivot] == 0) ++pivot;
    if (pivot == k) continue;  // dependent
    Scale(rest, GfInverse(rest[pivot]));
    // Keep the reduced rows free of the new pivot, so each stays a basis
    // row with a pivot no other row has.
    for (std::size_t r = 0; r < reduced.size(); ++r) AddScaled(reduced[r], rest, reduced[r][pivot]);
    reduced.push_back(std::move(rest));
    pivots.push_back(pivot);
    taken.push_back(std::move(row));
    solution.Exponents.push_back(exponent);
    if (taken.size() == k) break;
  }
  if (taken.size() < k) return std::nullopt;
  solution.Inverse = Invert(std::move(taken));
  return solution;
}

}  // namespace tavrin::recovery
