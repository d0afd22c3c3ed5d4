// The GFNI kernels. Multiplying by a constant is linear over GF(2): the
// product's low byte is A_ll * low ^ A_lh * high and its high byte
// A_hl * low ^ A_hh * high, for four 8 x 8 bit matrices of the factor.
// GF2P8AFFINEQB applies an 8 x 8 matrix to every byte of a 64-bit lane, and
// each lane may have its own matrix. So each 16 bytes (8 words) are shuffled
// into their 8 low bytes and their 8 high bytes ([low | high]), and again the
// other way ([high | low]); one affine step takes the first with the
// matrices [A_ll | A_hh], one the second with [A_lh | A_hl], and their XOR
// is [product low bytes | product high bytes], shuffled back into words.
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

#include "recovery/Galois16.h"

namespace tavrin::recovery::detail {

namespace {

// The matrices of one factor: Same = [A_ll | A_hh], Cross = [A_lh | A_hl],
// each a pair of 64-bit lanes as GF2P8AFFINEQB takes them (the mask of the
// input bits that make output bit i in byte 7 - i).
struct TAffineMatrices {
  std::uint64_t Same[2];
  std::uint64_t Cross[2];
};

TAffineMatrices MakeAffineMatrices(std::uint16_t factor) {
  TGf16 column[16];
  for (int bit = 0; bit < 16; ++bit) column[bit] = GfMultiply(factor, static_cast<TGf16>(1u << bit));
  // The matrix from the input byte `from` (0 low, 1 high) to the output byte `to`.
  const auto matrix = [&](int from, int to) {
    std::uint64_t m = 0;
    for (int out = 0; out < 8; ++out) {
      std::uint64_t row = 0;
      for (int in = 0; in < 8; ++in) row |= std::uint64_t{(column[8 * from + in] >> (8 * to + out)) & 1u} << in;
      m |= row << (8 * (7 - out));
    }
    return m;
  };
  return {{matrix(0, 0), matrix(1, 1)}, {matrix(1, 0), matrix(0, 1)}};
}

// Within each 16 bytes: [low bytes | high bytes], [high | low], and the way
// back from [low | high] to words.
const std::int8_t kGather[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
const std::int8_t kGatherSwapped[16] = {1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14};
const std::int8_t kWeave[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

}  // namespace

// The matrices and the shuffles' patterns in every 128-bit lane of a
// register (from memory: lambdas would not share the kernels' targets).
#define TAVRIN_LANES_256(bytes) _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)))
#define TAVRIN_LANES_512(bytes) _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)))

__attribute__((target("gfni,avx2"), force_align_arg_pointer)) void MulAddGfni256(std::uint8_t* dst,
                                                                                  const std::uint8_t* src,
                                                                                  std::size_t size,
                                                                                  std::uint16_t factor) {
  const TAffineMatrices matrices = MakeAffineMatrices(factor);
  const __m256i same = TAVRIN_LANES_256(matrices.Same);
  const __m256i cross = TAVRIN_LANES_256(matrices.Cross);
  const __m256i gather = TAVRIN_LANES_256(kGather);
  const __m256i gatherSwapped = TAVRIN_LANES_256(kGatherSwapped);
  const __m256i weave = TAVRIN_LANES_256(kWeave);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i product =
        _mm256_xor_si256(_mm256_gf2p8affine_epi64_epi8(_mm256_shuffle_epi8(words, gather), same, 0),
                         _mm256_gf2p8affine_epi64_epi8(_mm256_shuffle_epi8(words, gatherSwapped), cross, 0));
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out, _mm256_xor_si256(_mm256_loadu_si256(out), _mm256_shuffle_epi8(product, weave)));
  }
  // Fewer than 32 bytes left: the SSSE3 kernel hands them to the portable one.
  if (i < size) MulAddSsse3(dst + i, src + i, size - i, factor);
}

__attribute__((target("gfni,avx512f,avx512bw"), force_align_arg_pointer)) void MulAddGfni512(
    std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor) {
  const TAffineMatrices matrices = MakeAffineMatrices(factor);
  const __m512i same = TAVRIN_LANES_512(matrices.Same);
  const __m512i cross = TAVRIN_LANES_512(matrices.Cross);
  const __m512i gather = TAVRIN_LANES_512(kGather);
  const __m512i gatherSwapped = TAVRIN_LANES_512(kGatherSwapped);
  const __m512i weave = TAVRIN_LANES_512(kWeave);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i words = _mm512_loadu_si512(src + i);
    const __m512i product =
        _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(_mm512_shuffle_epi8(words, gather), same, 0),
                         _mm512_gf2p8affine_epi64_epi8(_mm512_shuffle_epi8(words, gatherSwapped), cross, 0));
    _mm512_storeu_si512(dst + i, _mm512_xor_si512(_mm512_loadu_si512(dst + i), _mm512_shuffle_epi8(product, weave)));
  }
  // Fewer than 64 bytes left: the 256-bit kernel takes them.
  if (i < size) MulAddGfni256(dst + i, src + i, size - i, factor);
}

#undef TAVRIN_LANES_256
#undef TAVRIN_LANES_512

}  // namespace tavrin::recovery::detail
#endif
