#include "recovery/Rebuild.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "recovery/Galois16.h"
#include "recovery/MulAdd.h"

namespace tavrin::recovery {

std::int64_t RebuildStripe(std::int64_t sliceSize, std::size_t lost, std::int64_t memory) {
  const auto buffers = static_cast<std::int64_t>(2 * lost + 1);
  const std::int64_t fits = (memory / buffers) / 4 * 4;
  return std::max<std::int64_t>(4, std::min(sliceSize, fits));
}

bool Rebuild(const TRebuildInput& input, const TRebuildPorts& ports) {
  const std::size_t k = input.Lost.size();
  if (k == 0) return true;
  const std::int64_t stripe = RebuildStripe(input.SliceSize, k, input.Memory);
  const auto width = static_cast<std::size_t>(stripe);
  std::vector<std::string> sums(k, std::string(width, '\0'));  // t_j
  std::vector<std::string> lost(k, std::string(width, '\0'));
  std::string buffer(width, '\0');

  // The factor of each present slice in each row: c_i^e_j.
  std::vector<std::vector<TGf16>> factors(k, std::vector<TGf16>(input.Present.size()));
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = 0; i < input.Present.size(); ++i)
      factors[j][i] = GfPower(InputSliceConstant(input.Present[i]), input.Solution.Exponents[j]);

  const auto stopped = [&] { return ports.Stopped && ports.Stopped(); };
  for (std::int64_t offset = 0; offset < input.SliceSize; offset += stripe) {
    const auto size = static_cast<std::size_t>(std::min(stripe, input.SliceSize - offset));
    for (std::size_t j = 0; j < k; ++j) {
      ports.ReadRecovery(j, offset, sums[j].data(), size);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(size));
    }
    for (std::size_t i = 0; i < input.Present.size(); ++i) {
      if (stopped()) return false;
      ports.ReadPresent(i, offset, buffer.data(), size);
      for (std::size_t j = 0; j < k; ++j) MulAdd(sums[j].data(), buffer.data(), size, factors[j][i]);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(size));
    }
    for (std::size_t l = 0; l < k; ++l) {
      std::memset(lost[l].data(), 0, size);
      for (std::size_t j = 0; j < k; ++j) MulAdd(lost[l].data(), sums[j].data(), size, input.Solution.Inverse[l][j]);
      ports.Take(l, offset, std::string_view(lost[l].data(), size));
    }
  }
  return true;
}

}  // namespace tavrin::recovery
