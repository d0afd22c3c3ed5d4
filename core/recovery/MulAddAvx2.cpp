// The AVX2 kernel: the SSSE3 kernel's steps on 32 words (64 bytes) at a
// time. PACKUSWB and PUNPCK work within each 128-bit lane, so the gather
// and the weave undo each other lane by lane and the words come back in
// their order; the tables are the same in both lanes.
//
// Windows: the x64 ABI keeps the stack 16-byte aligned and mingw's GCC does
// not realign it for 32-byte spills; this file is assembled with unaligned
// vector moves there (core/CMakeLists.txt) and the entry realigns its frame.
#include "recovery/MulAddKernels.h"

#if defined(TAVRIN_MULADD_X86)
#include <immintrin.h>

namespace tavrin::recovery::detail {

__attribute__((target("avx2"), force_align_arg_pointer)) void MulAddAvx2(std::uint8_t* dst,
                                                                         const std::uint8_t* src,
                                                                         std::size_t size,
                                                                         std::uint16_t factor) {
  const TNibbleTables tables = MakeNibbleTables(factor);
  __m256i low[4];
  __m256i high[4];
  for (int n = 0; n < 4; ++n) {
    low[n] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.Low[n].data())));
    high[n] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.High[n].data())));
  }
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    const __m256i lows = _mm256_packus_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(b, lowByte));
    const __m256i highs = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    const __m256i n0 = _mm256_and_si256(lows, nibble);
    const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(lows, 4), nibble);
    const __m256i n2 = _mm256_and_si256(highs, nibble);
    const __m256i n3 = _mm256_and_si256(_mm256_srli_epi16(highs, 4), nibble);
    const __m256i productLow = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(low[0], n0), _mm256_shuffle_epi8(low[1], n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(low[2], n2), _mm256_shuffle_epi8(low[3], n3)));
    const __m256i productHigh = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(high[0], n0), _mm256_shuffle_epi8(high[1], n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(high[2], n2), _mm256_shuffle_epi8(high[3], n3)));
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out,
                        _mm256_xor_si256(_mm256_loadu_si256(out), _mm256_unpacklo_epi8(productLow, productHigh)));
    _mm256_storeu_si256(
        out + 1, _mm256_xor_si256(_mm256_loadu_si256(out + 1), _mm256_unpackhi_epi8(productLow, productHigh)));
  }
  // Fewer than 64 bytes left: the SSSE3 kernel (which AVX2 implies) takes
  // them, and its own tail goes to the portable one.
  if (i < size) MulAddSsse3(dst + i, src + i, size - i, factor);
}

}  // namespace tavrin::recovery::detail
#endif
