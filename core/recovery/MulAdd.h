#pragma once
// The multiply-accumulate kernel of the recovery engine:
//     dst[k] ^= factor * src[k]   for every 16-bit little-endian word k,
// in GF(2^16) (Galois16.h). It is the whole cost of making or using
// recovery data: a recovery slice is the sum of the input slices each
// multiplied by a constant, and a rebuild solves with the same operation.
//
// Versions of the same function: a portable one (two 256-entry tables per
// factor); SSSE3, AVX2 and AVX-512 ones that split each word into four
// nibbles and look each up in 16-byte shuffle tables (PSHUFB); and GFNI ones
// on 256 and 512 bits, for which multiplying by a constant is a linear map
// of the word's 16 bits and four 8 x 8 bit matrices (GF2P8AFFINEQB) apply
// it. MulAdd() uses the fastest one this processor runs (platform/
// CpuFeatures.h), chosen once at first use; the others stay reachable by
// name for tests and benchmarks. All give the same bytes.
//
// `size` is in bytes and must be even; `dst` and `src` may have any
// alignment and must not overlap. Thread-safe: no state besides the
// read-only choice.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin::recovery {

enum class TMulAddKernel { Portable, Ssse3, Avx2, Avx512, Gfni256, Gfni512 };
inline constexpr TMulAddKernel kMulAddKernels[] = {TMulAddKernel::Portable, TMulAddKernel::Ssse3,
                                                   TMulAddKernel::Avx2,     TMulAddKernel::Avx512,
                                                   TMulAddKernel::Gfni256,  TMulAddKernel::Gfni512};

// Whether this build and this processor can run `kernel`.
bool KernelAvailable(TMulAddKernel kernel);
// The kernel MulAdd() uses: the fastest available.
TMulAddKernel ChosenKernel();
// "portable", "ssse3", "avx2", "avx512", "gfni256" or "gfni512", for
// benchmark reports.
std::string_view KernelName(TMulAddKernel kernel);

void MulAdd(void* dst, const void* src, std::size_t size, std::uint16_t factor);
// The same with a named kernel, which must be available.
void MulAddUsing(TMulAddKernel kernel, void* dst, const void* src, std::size_t size,
                 std::uint16_t factor);

// dst[k] ^= src[k]: MulAdd with factor 1, and exponent 0's whole cost.
void XorInto(void* dst, const void* src, std::size_t size);

}  // namespace tavrin::recovery
