#pragma once
// Solving for lost input slices. Recovery slice e of a set is
//     R_e = sum over input slices i of  c_i^e * D_i      (c_i: InputSliceConstant(i))
// so with the present slices' share taken out,
//     t_e = R_e + sum over present i of  c_i^e * D_i  =  sum over lost l of  c_l^e * D_l
// (addition is XOR). For k lost slices, k recovery slices give k such
// equations; the lost slices are the inverse of that small k x k matrix
// applied to the t_e. The matrix can be singular for some choices of
// exponents: other recovery slices are then taken where there are spares.
//
// Cost: about 4 k^3 multiply-adds, done a whole row at a time through the
// SIMD kernel (MulAdd.h); memory 4 k^2 bytes. On these machines k = 512
// takes well under a second and k = 2,048 a few seconds, so a caller that
// must answer at once sets a bound (MaxSolvedAtOnce) and a repairing job
// solves behind its progress dialog, stoppable between rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::recovery {

// The most lost slices solved before an answer that must come at once
// (verify): above it the answer is given from the counts.
inline constexpr std::size_t MaxSolvedAtOnce = 512;

struct TSolution {
  // The exponents of the recovery slices used, one per lost slice: t_j is
  // the sum of row j.
  std::vector<std::uint16_t> Exponents;
  // Lost[l] = sum over j of  Inverse[l][j] * t_j, in the order of the lost
  // slices given.
  std::vector<std::vector<std::uint16_t>> Inverse;
};

struct TSolveResult {
  enum class TKind {
    Solved,
    Singular,  // fewer than lost.size() of the recovery slices are independent
    Stopped,
  };
  TKind Kind = TKind::Singular;
  TSolution Solution;  // when Solved
};

// `lost` are the input slices' places (0-based) in the set, `available` the
// exponents of the recovery slices at hand, in the order they should be
// preferred. `stopped` is asked between rows.
TSolveResult Solve(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available,
                   const std::function<bool()>& stopped = {});

// The same without a stop: nullopt when Singular.
std::optional<TSolution> SolveLost(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available);

}  // namespace tavrin::recovery
