#pragma once
// The multiply-accumulate of MulAdd.h for runs of any length. Each kernel
// first makes the factor's tables (from 16 to 64 products, and the GFNI
// kernels their affine matrices); below ShortRun bytes that set-up costs
// more than the products, so each word is multiplied alone. The solver's
// rows and the rebuild's stripes go through here: with slices of a few
// bytes the stripes are that short. A repair of 2,048 lost 4-byte slices
// took 22 s with MulAdd on every run and 8 s this way (measured here, a
// GFNI machine shared with other work).

#include <cstddef>
#include <cstdint>

namespace tavrin::recovery {

inline constexpr std::size_t ShortRun = 64;

// dst[k] ^= factor * src[k] for the 16-bit little-endian words of `size`
// bytes (even); as MulAdd.
void MulAddAnyLength(void* dst, const void* src, std::size_t size, std::uint16_t factor);

}  // namespace tavrin::recovery
