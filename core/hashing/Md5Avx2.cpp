// MD5 on 8 lanes with AVX2: each block step loads one 64-byte block of each
// lane, turns the 8 x 16 words around so that a register holds one word of
// every lane (two 8 x 8 transposes of 32-bit words), and runs the 64 steps
// on the 8 lanes at once.
//
// Windows: the x64 ABI keeps the stack 16-byte aligned and mingw's GCC does
// not realign it for 32-byte spills; this file is assembled with unaligned
// vector moves there (core/CMakeLists.txt) and the entry realigns its frame.
#include "hashing/Md5Kernels.h"

#if defined(TAVRIN_MD5_X86)
#include <immintrin.h>

namespace tavrin::md5 {

namespace {
using TLanes8 = std::uint32_t __attribute__((vector_size(32)));
}  // namespace

__attribute__((target("avx2"), force_align_arg_pointer)) void LanesAvx2(TLaneStates& states,
                                                                        const std::uint8_t* const* data,
                                                                        std::size_t blocks) {
  TLanes8 a = (TLanes8)_mm256_load_si256(reinterpret_cast<const __m256i*>(states.A));
  TLanes8 b = (TLanes8)_mm256_load_si256(reinterpret_cast<const __m256i*>(states.B));
  TLanes8 c = (TLanes8)_mm256_load_si256(reinterpret_cast<const __m256i*>(states.C));
  TLanes8 d = (TLanes8)_mm256_load_si256(reinterpret_cast<const __m256i*>(states.D));
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::size_t at = n * kBlockSize;
    TLanes8 words[16];
    for (std::size_t half = 0; half < 2; ++half) {
      // Row k: words 8h..8h+7 of lane k.
      __m256i r[8];
      for (std::size_t k = 0; k < 8; ++k)
        r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[k] + at + 32 * half));
      // Pairs of rows, then quads, within each 128-bit half ...
      const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
      const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
      const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
      const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
      const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
      const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
      const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
      const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
      // ... then the halves of lanes 0-3 and 4-7 put together: uJ holds
      // word J in its low half and word J + 4 in its high half.
      TLanes8* out = words + 8 * half;
      out[0] = (TLanes8)_mm256_permute2x128_si256(u0, u4, 0x20);
      out[1] = (TLanes8)_mm256_permute2x128_si256(u1, u5, 0x20);
      out[2] = (TLanes8)_mm256_permute2x128_si256(u2, u6, 0x20);
      out[3] = (TLanes8)_mm256_permute2x128_si256(u3, u7, 0x20);
      out[4] = (TLanes8)_mm256_permute2x128_si256(u0, u4, 0x31);
      out[5] = (TLanes8)_mm256_permute2x128_si256(u1, u5, 0x31);
      out[6] = (TLanes8)_mm256_permute2x128_si256(u2, u6, 0x31);
      out[7] = (TLanes8)_mm256_permute2x128_si256(u3, u7, 0x31);
    }
    Md5Compress(a, b, c, d, words);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.A), (__m256i)a);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.B), (__m256i)b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.C), (__m256i)c);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.D), (__m256i)d);
}

}  // namespace tavrin::md5
#endif
