#pragma once
// Solving for lost input slices. Recovery slice e of a set is
//     R_e = sum over input slices i of  c_i^e * D_i      (c_i: InputSliceConstant(i))
// so with the present slices' share taken out,
//     t_e = R_e + sum over present i of  c_i^e * D_i  =  sum over lost l of  c_l^e * D_l
// (addition is XOR). For k lost slices, k recovery slices give k such
// equations; the lost slices are the inverse of that small k x k matrix
// applied to the t_e. The matrix can be singular for some choices of
// exponents: other recovery slices are then taken where there are spares.

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::recovery {

struct TSolution {
  // The exponents of the recovery slices used, one per lost slice: t_j is
  // the sum of row j.
  std::vector<std::uint16_t> Exponents;
  // Lost[l] = sum over j of  Inverse[l][j] * t_j, in the order of the lost
  // slices given.
  std::vector<std::vector<std::uint16_t>> Inverse;
};

// `lost` are the input slices' places (0-based) in the set, `available` the
// exponents of the recovery slices at hand, in the order they should be
// preferred. nullopt when fewer than lost.size() of them are independent
// (not enough recovery slices, or only singular choices).
std::optional<TSolution> SolveLost(const std::vector<std::uint32_t>& lost, const std::vector<std::uint16_t>& available);

}  // namespace tavrin::recovery
