// The AVX-512 shuffle kernel: the AVX2 kernel's steps on 64 words (128
// bytes) at a time. VPSHUFB, PACKUSWB and PUNPCK work within each 128-bit
// lane here too (AVX-512BW), so the gather and the weave undo each other
// lane by lane; the tables are the same in all four lanes.
//
// Windows: as the AVX2 kernel (MulAddAvx2.cpp), assembled with unaligned
// vector moves and realigning its frame at the entry.
#include "recovery/MulAddKernels.h"

#if defined(TAVRIN_MULADD_X86)
// GCC 12's AVX-512 intrinsics start some results from a vector left
// uninitialised on purpose (_mm512_undefined_epi32), which GCC's warnings
// of uninitialised use take for a fault once the intrinsics are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace tavrin::recovery::detail {

__attribute__((target("avx512f,avx512bw"), force_align_arg_pointer)) void MulAddAvx512(std::uint8_t* dst,
                                                                                        const std::uint8_t* src,
                                                                                        std::size_t size,
                                                                                        std::uint16_t factor) {
  const TNibbleTables tables = MakeNibbleTables(factor);
  __m512i low[4];
  __m512i high[4];
  for (int n = 0; n < 4; ++n) {
    low[n] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.Low[n].data())));
    high[n] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.High[n].data())));
  }
  const __m512i lowByte = _mm512_set1_epi16(0x00FF);
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    const __m512i a = _mm512_loadu_si512(src + i);
    const __m512i b = _mm512_loadu_si512(src + i + 64);
    const __m512i lows = _mm512_packus_epi16(_mm512_and_si512(a, lowByte), _mm512_and_si512(b, lowByte));
    const __m512i highs = _mm512_packus_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
    const __m512i n0 = _mm512_and_si512(lows, nibble);
    const __m512i n1 = _mm512_and_si512(_mm512_srli_epi16(lows, 4), nibble);
    const __m512i n2 = _mm512_and_si512(highs, nibble);
    const __m512i n3 = _mm512_and_si512(_mm512_srli_epi16(highs, 4), nibble);
    const __m512i productLow = _mm512_xor_si512(
        _mm512_xor_si512(_mm512_shuffle_epi8(low[0], n0), _mm512_shuffle_epi8(low[1], n1)),
        _mm512_xor_si512(_mm512_shuffle_epi8(low[2], n2), _mm512_shuffle_epi8(low[3], n3)));
    const __m512i productHigh = _mm512_xor_si512(
        _mm512_xor_si512(_mm512_shuffle_epi8(high[0], n0), _mm512_shuffle_epi8(high[1], n1)),
        _mm512_xor_si512(_mm512_shuffle_epi8(high[2], n2), _mm512_shuffle_epi8(high[3], n3)));
    std::uint8_t* out = dst + i;
    _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), _mm512_unpacklo_epi8(productLow, productHigh)));
    _mm512_storeu_si512(out + 64,
                        _mm512_xor_si512(_mm512_loadu_si512(out + 64), _mm512_unpackhi_epi8(productLow, productHigh)));
  }
  // Fewer than 128 bytes left: the AVX2 kernel (which AVX-512BW comes with
  // here: CpuFeatures counts AVX-512 only beside AVX2) takes them.
  if (i < size) MulAddAvx2(dst + i, src + i, size - i, factor);
}

}  // namespace tavrin::recovery::detail
#endif
