/*
 * Rebuild takes each stripe in turn across every slice, with its width from RebuildStripe. Each
 * row's sum starts as that row's recovery bytes, and every present slice, scaled by its constant
 * raised to the row's exponent, is mul-added into it. The inverse rows then turn the sums into
 * each lost slice's stripe, which goes to Take. Stopped is asked before each present slice and
 * before each lost output, so a stop can leave lost slices partly taken.
 */
#include "recovery/Rebuild.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "recovery/Galois16.h"
#include "recovery/ShortMulAdd.h"

namespace tavrin::recovery {

std::int64_t RebuildStripe(std::int64_t sliceSize, std::size_t lost, std::int64_t memory) {
  // There are two buffers per lost slice (its sum and its output) and one read buffer, so 2 lost
  // slices give 5.
  const auto buffers = static_cast<std::int64_t>(2 * lost + 1);
  // Each buffer gets an equal share, rounded down to a multiple of 4: memory 110 with 2 lost gives
  // 110 / 5 = 22, which rounds down to 20.
  const std::int64_t fits = (memory / buffers) / 4 * 4;
  // A slice smaller than the share gives the slice size itself, which need not be a multiple of 4,
  // and tiny memory still gives 4.
  return std::max<std::int64_t>(4, std::min(sliceSize, fits));
}

bool Rebuild(const TRebuildInput& input, const TRebuildPorts& ports) {
  const std::size_t k = input.Lost.size();
  // With nothing lost, nothing is read and Take is never called.
  if (k == 0) return true;
  const std::int64_t stripe = RebuildStripe(input.SliceSize, k, input.Memory);
  const auto width = static_cast<std::size_t>(stripe);
  // Buffers have the full stripe width. The last stripe uses only its first `size` bytes.
  std::vector<std::string> sums(k, std::string(width, '\0'));  // t_j
  std::vector<std::string> lost(k, std::string(width, '\0'));
  std::string buffer(width, '\0');

  std::vector<TGf16> factors(k);  // of the present slice in hand, in each row: c_i^e_j
  const auto stopped = [&] { return ports.Stopped && ports.Stopped(); };
  for (std::int64_t offset = 0; offset < input.SliceSize; offset += stripe) {
    // The last stripe is cut short: a slice of 10 with stripe 4 gives sizes 4, 4 and 2.
    const auto size = static_cast<std::size_t>(std::min(stripe, input.SliceSize - offset));
    for (std::size_t j = 0; j < k; ++j) {
      ports.ReadRecovery(j, offset, sums[j].data(), size);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(size));
    }
    for (std::size_t i = 0; i < input.Present.size(); ++i) {
      if (stopped()) return false;
      const std::size_t data = ports.ReadPresent(i, offset, buffer.data(), size);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(data));
      if (data == 0) continue;
      // Whole words: an odd last byte's word has a zero beside it.
      const std::size_t used = std::min(size, data + (data & 1));
      const TGf16 constant = InputSliceConstant(input.Present[i]);
      for (std::size_t j = 0; j < k; ++j) factors[j] = GfPower(constant, input.Solution.Exponents[j]);
      for (std::size_t j = 0; j < k; ++j) MulAddAnyLength(sums[j].data(), buffer.data(), used, factors[j]);
    }
    for (std::size_t l = 0; l < k; ++l) {
      if (stopped()) return false;
      // The output is cleared because MulAddAnyLength adds into it rather than overwriting it.
      std::memset(lost[l].data(), 0, size);
      for (std::size_t j = 0; j < k; ++j) MulAddAnyLength(lost[l].data(), sums[j].data(), size, input.Solution.Inverse[l][j]);
      ports.Take(l, offset, std::string_view(lost[l].data(), size));
    }
  }
  return true;
}

}  // namespace tavrin::recovery
