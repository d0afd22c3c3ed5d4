#include "recovery/Solve.h"

#include <bit>
#include <utility>

#include "recovery/Galois16.h"
#include "recovery/ShortMulAdd.h"

namespace tavrin::recovery {

namespace {

// A row of field elements in memory is a run of 16-bit words in this
// machine's order, which the kernel reads as little-endian.
static_assert(std::endian::native == std::endian::little, "the solver's rows go through MulAdd as little-endian words");

using TRow = std::vector<TGf16>;

// row ^= factor * other, the whole row at once.
void AddScaled(TRow& row, const TRow& other, TGf16 factor) {
  if (factor == 0) return;
  MulAddAnyLength(row.data(), other.data(), row.size() * sizeof(TGf16), factor);
}

// row = factor * row, through a zeroed row.
void Scale(TRow& row, TGf16 factor, TRow& spare) {
  spare.assign(row.size(), 0);
  MulAddAnyLength(spare.data(), row.data(), row.size() * sizeof(TGf16), factor);
  row.swap(spare);
}

// A row of the basis: its k values, reduced, then the combination of the
// taken rows it is (k more), in one row so that each step is one
// multiply-add; and its pivot.
struct TBasisRow {
  TRow Values;
  std::size_t Pivot = 0;
};

}  // namespace

TSolveResult Solve(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available,
                   const std::function<bool()>& stopped) {
  const std::size_t k = lost.size();
  TSolveResult result;
  if (k == 0) {
    result.Kind = TSolveResult::TKind::Solved;
    return result;
  }
  if (available.size() < k) return result;
  std::vector<TGf16> constants;
  constants.reserve(k);
  for (std::uint32_t index : lost) constants.push_back(InputSliceConstant(index));

  // Gauss-Jordan on the rows as they come: each is reduced against the
  // basis; a row that depends on those taken (a singular choice) is passed
  // over for the next spare. The basis stays fully reduced (each pivot in
  // one row only), so when k rows are taken each is a unit row, and its
  // combination of the taken rows is a row of the inverse.
  std::vector<TBasisRow> basis;
  basis.reserve(k);
  TRow spare;
  for (std::uint16_t exponent : available) {
    if (stopped && stopped()) {
      result.Kind = TSolveResult::TKind::Stopped;
      return result;
    }
    TBasisRow row;
    row.Values.assign(2 * k, 0);
    for (std::size_t l = 0; l < k; ++l) row.Values[l] = GfPower(constants[l], exponent);
    row.Values[k + basis.size()] = 1;
    for (const TBasisRow& other : basis) AddScaled(row.Values, other.Values, row.Values[other.Pivot]);
    std::size_t pivot = 0;
    while (pivot < k && row.Values[pivot] == 0) ++pivot;
    if (pivot == k) continue;  // dependent
    Scale(row.Values, GfInverse(row.Values[pivot]), spare);
    row.Pivot = pivot;
    for (TBasisRow& other : basis) AddScaled(other.Values, row.Values, other.Values[pivot]);
    basis.push_back(std::move(row));
    result.Solution.Exponents.push_back(exponent);
    if (basis.size() == k) break;
  }
  if (basis.size() < k) {
    result.Solution = {};
    return result;
  }
  result.Solution.Inverse.assign(k, TRow());
  for (TBasisRow& row : basis) result.Solution.Inverse[row.Pivot].assign(row.Values.begin() + static_cast<std::ptrdiff_t>(k), row.Values.end());
  result.Kind = TSolveResult::TKind::Solved;
  return result;
}

std::optional<TSolution> SolveLost(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available) {
  TSolveResult result = Solve(lost, available);
  if (result.Kind != TSolveResult::TKind::Solved) return std::nullopt;
  return std::move(result.Solution);
}

}  // namespace tavrin::recovery
