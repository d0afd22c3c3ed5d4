/*
 * Carries out dst ^= factor * src over 16-bit words in GF(2^16), with a portable table kernel or,
 * on x86 builds, kernels chosen by CPU features. MulAdd resolves the fastest available kernel once
 * and calls it through a function pointer; MulAddUsing runs a named kernel after checking that it
 * runs here. Both skip factor 0 and send factor 1 to XorInto.
 */
#include "recovery/MulAdd.h"

#include <cassert>
#include <cstring>
#include <stdexcept>

#include "platform/CpuFeatures.h"
#include "recovery/Galois16.h"
#include "recovery/MulAddKernels.h"

namespace tavrin::recovery {

namespace detail {

// Multiplying by a constant is linear over XOR, so a word's product is the XOR of the products of
// its four nibbles; each table holds, for one nibble position, the low or high byte of factor
// times each of the 16 nibble values.
TNibbleTables MakeNibbleTables(std::uint16_t factor) {
  TNibbleTables tables;
  for (int nibble = 0; nibble < 4; ++nibble) {
    for (unsigned v = 0; v < 16; ++v) {
      const TGf16 product = GfMultiply(factor, static_cast<TGf16>(v << (4 * nibble)));
      tables.Low[nibble][v] = static_cast<std::uint8_t>(product & 0xFF);
      tables.High[nibble][v] = static_cast<std::uint8_t>(product >> 8);
    }
  }
  return tables;
}

// Two tables of 256 products (one per byte of a word), built by linearity
// from eight multiplications: 1 KiB, which stays in the first-level cache.
void MulAddPortable(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor) {
  std::uint16_t low[256];
  std::uint16_t high[256];
  low[0] = high[0] = 0;
  for (unsigned bit = 0; bit < 8; ++bit) {
    const unsigned top = 1u << bit;
    const std::uint16_t lowBit = GfMultiply(factor, static_cast<TGf16>(top));
    const std::uint16_t highBit = GfMultiply(factor, static_cast<TGf16>(top << 8));
    // Entries top to 2top-1 are entries 0 to top-1 XOR factor*top, so low[3] = low[1] ^ factor*2 =
    // factor*3.
    for (unsigned v = 0; v < top; ++v) {
      low[top + v] = static_cast<std::uint16_t>(low[v] ^ lowBit);
      high[top + v] = static_cast<std::uint16_t>(high[v] ^ highBit);
    }
  }
  // Each byte pair is a little-endian word: src[i] picks from low and src[i + 1] from high, and
  // the product's two bytes are XORed into dst.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint16_t product = static_cast<std::uint16_t>(low[src[i]] ^ high[src[i + 1]]);
    dst[i] = static_cast<std::uint8_t>(dst[i] ^ (product & 0xFF));
    dst[i + 1] = static_cast<std::uint8_t>(dst[i + 1] ^ (product >> 8));
  }
}

}  // namespace detail

namespace {

using TKernelFunction = void (*)(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint16_t);

bool CpuHas(TMulAddKernel kernel) {
#if defined(TAVRIN_MULADD_X86)
  // Each feature counts only where the system keeps its registers.
  const os::TCpuFeatures& cpu = os::CpuFeatures();
  switch (kernel) {
    case TMulAddKernel::Portable: return true;
    case TMulAddKernel::Ssse3: return cpu.Ssse3;
    case TMulAddKernel::Avx2: return cpu.Avx2;
    case TMulAddKernel::Avx512: return cpu.Avx512;
    case TMulAddKernel::Gfni256: return cpu.Gfni && cpu.Avx2;
    case TMulAddKernel::Gfni512: return cpu.Gfni && cpu.Avx512;
  }
  return false;
#else
  // Builds without the x86 kernels run only the portable one.
  return kernel == TMulAddKernel::Portable;
#endif
}

TKernelFunction FunctionOf(TMulAddKernel kernel) {
  switch (kernel) {
#if defined(TAVRIN_MULADD_X86)
    case TMulAddKernel::Ssse3: return detail::MulAddSsse3;
    case TMulAddKernel::Avx2: return detail::MulAddAvx2;
    case TMulAddKernel::Avx512: return detail::MulAddAvx512;
    case TMulAddKernel::Gfni256: return detail::MulAddGfni256;
    case TMulAddKernel::Gfni512: return detail::MulAddGfni512;
#endif
    // Portable, and any kernel compiled out of this build, falls back to the portable function.
    default: return detail::MulAddPortable;
  }
}

// Fastest first, as kernel-bench measures them on one core.
TMulAddKernel Choose() {
  for (TMulAddKernel kernel : {TMulAddKernel::Gfni512, TMulAddKernel::Gfni256, TMulAddKernel::Avx512,
                               TMulAddKernel::Avx2, TMulAddKernel::Ssse3})
    if (CpuHas(kernel)) return kernel;
  // Portable is the fallback when none of the listed kernels runs here.
  return TMulAddKernel::Portable;
}

}  // namespace

bool KernelAvailable(TMulAddKernel kernel) { return CpuHas(kernel); }

TMulAddKernel ChosenKernel() {
  // The choice is made once; initialising a function-local static is thread-safe.
  static const TMulAddKernel chosen = Choose();
  return chosen;
}

std::string_view KernelName(TMulAddKernel kernel) {
  switch (kernel) {
    case TMulAddKernel::Portable: return "portable";
    case TMulAddKernel::Ssse3: return "ssse3";
    case TMulAddKernel::Avx2: return "avx2";
    case TMulAddKernel::Avx512: return "avx512";
    case TMulAddKernel::Gfni256: return "gfni256";
    case TMulAddKernel::Gfni512: return "gfni512";
  }
  return "?";
}

void MulAddUsing(TMulAddKernel kernel, void* dst, const void* src, std::size_t size, std::uint16_t factor) {
  assert(size % 2 == 0);
  // Availability is checked before the shortcuts, so an unavailable kernel throws even for factor
  // 0 or 1.
  if (!KernelAvailable(kernel)) throw std::logic_error("multiply-accumulate kernel not available here");
  // Factor 0 adds nothing, and factor 1 leaves each word as it is, so a plain XOR does the work;
  // neither case builds tables.
  if (factor == 0) return;
  if (factor == 1) return XorInto(dst, src, size);
  FunctionOf(kernel)(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src), size, factor);
}

void MulAdd(void* dst, const void* src, std::size_t size, std::uint16_t factor) {
  // The function pointer is resolved once, so later calls skip both the CPU checks and the switch.
  static const TKernelFunction function = FunctionOf(ChosenKernel());
  assert(size % 2 == 0);
  if (factor == 0) return;
  if (factor == 1) return XorInto(dst, src, size);
  function(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src), size, factor);
}

// Eight bytes at a time through memcpy (which compilers turn into plain
// loads and stores, and vectorise).
void XorInto(void* dst, const void* src, std::size_t size) {
  auto* d = static_cast<std::uint8_t*>(dst);
  const auto* s = static_cast<const std::uint8_t*>(src);
  std::size_t i = 0;
  // memcpy lets unaligned pointers be read and written as 64-bit words without breaking alignment
  // or aliasing rules.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, d + i, 8);
    std::memcpy(&b, s + i, 8);
    a ^= b;
    std::memcpy(d + i, &a, 8);
  }
  // The last 0 to 7 bytes go one at a time: a 13-byte call does one 8-byte step, then five single
  // bytes.
  for (; i < size; ++i) d[i] = static_cast<std::uint8_t>(d[i] ^ s[i]);
}

}  // namespace tavrin::recovery
