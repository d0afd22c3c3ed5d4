// The SSSE3 kernel: 16 words (32 bytes) a step. The words' low and high
// bytes are gathered into two registers, each byte split into nibbles, each
// nibble looked up in its own pair of 16-byte product tables with PSHUFB,
// and the products' bytes woven back into words.
#include "recovery/MulAddKernels.h"

#if defined(TAVRIN_MULADD_X86)
#include <immintrin.h>

namespace tavrin::recovery::detail {

__attribute__((target("ssse3"))) void MulAddSsse3(std::uint8_t* dst, const std::uint8_t* src, std::size_t size,
                                                  std::uint16_t factor) {
  const TNibbleTables tables = MakeNibbleTables(factor);
  __m128i low[4];
  __m128i high[4];
  for (int n = 0; n < 4; ++n) {
    low[n] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.Low[n].data()));
    high[n] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.High[n].data()));
  }
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    const __m128i lows = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
    const __m128i highs = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    const __m128i n0 = _mm_and_si128(lows, nibble);
    const __m128i n1 = _mm_and_si128(_mm_srli_epi16(lows, 4), nibble);
    const __m128i n2 = _mm_and_si128(highs, nibble);
    const __m128i n3 = _mm_and_si128(_mm_srli_epi16(highs, 4), nibble);
    const __m128i productLow =
        _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(low[0], n0), _mm_shuffle_epi8(low[1], n1)),
                      _mm_xor_si128(_mm_shuffle_epi8(low[2], n2), _mm_shuffle_epi8(low[3], n3)));
    const __m128i productHigh =
        _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(high[0], n0), _mm_shuffle_epi8(high[1], n1)),
                      _mm_xor_si128(_mm_shuffle_epi8(high[2], n2), _mm_shuffle_epi8(high[3], n3)));
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(productLow, productHigh)));
    _mm_storeu_si128(out + 1,
                     _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(productLow, productHigh)));
  }
  if (i < size) MulAddPortable(dst + i, src + i, size - i, factor);
}

}  // namespace tavrin::recovery::detail
#endif
