// MD5 on 16 lanes with AVX-512: each block step loads one 64-byte block of
// each lane into a register, turns the 16 x 16 words around so that a
// register holds one word of every lane, and runs the 64 steps on the 16
// lanes at once (three-input logic and rotates are single instructions here).
//
// Windows: as the AVX2 kernel (Md5Avx2.cpp), assembled with unaligned vector
// moves and realigning its frame at the entry.
#include "hashing/Md5Kernels.h"

#if defined(TAVRIN_MD5_X86)
// GCC 12's AVX-512 intrinsics start some results from a vector left
// uninitialised on purpose (_mm512_undefined_epi32), which GCC's warnings
// of uninitialised use take for a fault once the intrinsics are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace tavrin::md5 {

namespace {
using TLanes16 = std::uint32_t __attribute__((vector_size(64)));
}  // namespace

__attribute__((target("avx512f"), force_align_arg_pointer)) void LanesAvx512(TLaneStates& states,
                                                                             const std::uint8_t* const* data,
                                                                             std::size_t blocks) {
  TLanes16 a = (TLanes16)_mm512_load_si512(states.A);
  TLanes16 b = (TLanes16)_mm512_load_si512(states.B);
  TLanes16 c = (TLanes16)_mm512_load_si512(states.C);
  TLanes16 d = (TLanes16)_mm512_load_si512(states.D);
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::size_t at = n * kBlockSize;
    // Row k: the block of lane k; its 128-bit quarter q holds words 4q..4q+3.
    // The loops below are unrolled so that the rows stay in registers (9.0
    // GB/s against 8.0 with them on the stack, kernel-bench here).
    __m512i r[16];
#pragma GCC unroll 16
    for (std::size_t k = 0; k < 16; ++k) r[k] = _mm512_loadu_si512(data[k] + at);
    // Pairs of rows, then quads, within each quarter: u[4g + j] holds, in
    // quarter q, word 4q + j of lanes 4g..4g+3.
    __m512i t[16];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) {
      t[2 * i] = _mm512_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
      t[2 * i + 1] = _mm512_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    __m512i u[16];
#pragma GCC unroll 4
    for (std::size_t g = 0; g < 4; ++g) {
      u[4 * g] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    // Then the quarters turned around: word 4q + j takes quarter q of
    // u[j], u[4 + j], u[8 + j], u[12 + j], for lanes 0-3, 4-7, 8-11, 12-15.
    TLanes16 words[16];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
      const __m512i x0 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);
      const __m512i x1 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xEE);
      const __m512i x2 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
      const __m512i x3 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xEE);
      words[j] = (TLanes16)_mm512_shuffle_i32x4(x0, x2, 0x88);
      words[4 + j] = (TLanes16)_mm512_shuffle_i32x4(x0, x2, 0xDD);
      words[8 + j] = (TLanes16)_mm512_shuffle_i32x4(x1, x3, 0x88);
      words[12 + j] = (TLanes16)_mm512_shuffle_i32x4(x1, x3, 0xDD);
    }
    Md5Compress(a, b, c, d, words);
  }
  _mm512_store_si512(states.A, (__m512i)a);
  _mm512_store_si512(states.B, (__m512i)b);
  _mm512_store_si512(states.C, (__m512i)c);
  _mm512_store_si512(states.D, (__m512i)d);
}

}  // namespace tavrin::md5
#endif
