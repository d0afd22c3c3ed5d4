#pragma once
// Rebuilding lost input slices from the present ones and recovery slices,
// in one pass over the data: for each stripe (the same byte range of every
// slice), the recovery slices' stripes are read, the present slices' share
// is added in (Solve.h: t_j), and the lost slices' stripes are the inverse
// matrix applied to the t_j. Knows nothing of files: the caller reads and
// takes the bytes.
//
// Memory: 2 x lost x stripe bytes plus one stripe to read into; the stripe
// is the whole slice when that fits in MaxRebuildMemory, else the largest
// multiple of 4 that fits, so the bound holds whatever the sizes. The
// factors of the present slices are made as each is read, not held.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "recovery/Solve.h"

namespace tavrin::recovery {

inline constexpr std::int64_t MaxRebuildMemory = std::int64_t{192} << 20;

// The stripe for `lost` slices of `sliceSize` bytes (a multiple of 4, at
// least 4, at most sliceSize).
std::int64_t RebuildStripe(std::int64_t sliceSize, std::size_t lost, std::int64_t memory = MaxRebuildMemory);

struct TRebuildInput {
  std::int64_t SliceSize = 0;
  std::vector<std::uint32_t> Present;  // the present input slices' places in the set
  std::vector<std::uint32_t> Lost;     // the lost ones', in the order of Solution.Inverse
  TSolution Solution;                  // SolveLost(Lost, ...)
  std::int64_t Memory = MaxRebuildMemory;  // smaller in tests, to run the stripes
};

struct TRebuildPorts {
  // Fills `into` with `size` bytes of present slice number `present` (its
  // position in Present) from `offset`, zeros past its data; returns how
  // many of them are data (the zeros after them add nothing and are not
  // multiplied: a short file in a large slice costs its own bytes).
  std::function<std::size_t(std::size_t present, std::int64_t offset, char* into, std::size_t size)> ReadPresent;
  // The same for the recovery slice of Solution.Exponents[row].
  std::function<void(std::size_t row, std::int64_t offset, char* into, std::size_t size)> ReadRecovery;
  // Takes `bytes` of lost slice number `lost` from `offset`: each lost
  // slice's bytes come in order, stripe after stripe.
  std::function<void(std::size_t lost, std::int64_t offset, std::string_view bytes)> Take;
  // Told the bytes read so far (may be empty).
  std::function<void(std::int64_t bytes)> Progress;
  std::function<bool()> Stopped;  // asked between slices and files
};

// False when stopped.
bool Rebuild(const TRebuildInput& input, const TRebuildPorts& ports);

}  // namespace tavrin::recovery
