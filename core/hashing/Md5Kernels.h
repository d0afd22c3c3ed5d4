#pragma once
// The MD5 block functions behind Md5Streams.h. The 64 steps are written once
// (Md5Compress) for any type of 32-bit lanes: std::uint32_t for one stream,
// GCC vector types for 8 or 16. Each SIMD source file inlines them into a
// function compiled for its own instruction set (function target
// attributes; the rest of the program is built for the baseline processor).

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tavrin::md5 {

inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::size_t kMaxLanes = 16;

// RFC 1321, section 3.4: each step's additive constant (the integer part of
// 2^32 * abs(sin(i + 1))) and the rotations of each round's four steps.
inline constexpr std::array<std::uint32_t, 64> kSteps{
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};
inline constexpr std::array<int, 16> kRotations{7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Step I of 64 on state (a, b, c, d) with the block's sixteen words. The
// functions of the four rounds are written so that the compiler finds its
// three-input logic and rotate instructions where the target has them.
template <std::size_t I, typename V>
[[gnu::always_inline]] inline void Md5Step(V& a, V& b, V& c, V& d, const V* words) {
  constexpr std::size_t round = I / 16;
  constexpr std::size_t word = round == 0   ? I
                               : round == 1 ? (5 * I + 1) % 16
                               : round == 2 ? (3 * I + 5) % 16
                                            : (7 * I) % 16;
  constexpr int shift = kRotations[round * 4 + I % 4];
  V t = a + words[word] + kSteps[I];
  if constexpr (round == 0) {
    t += d ^ (b & (c ^ d));
  } else if constexpr (round == 1) {
    t += c ^ (d & (b ^ c));
  } else if constexpr (round == 2) {
    t += b ^ c ^ d;
  } else {
    t += c ^ (b | ~d);
  }
  t = (t << shift) | (t >> (32 - shift));
  a = d;
  d = c;
  c = b;
  b += t;
}

template <typename V, std::size_t... I>
[[gnu::always_inline]] inline void Md5Steps(V& a, V& b, V& c, V& d, const V* words, std::index_sequence<I...>) {
  (Md5Step<I>(a, b, c, d, words), ...);
}

// One block through the state (a, b, c, d); `words` are the block's sixteen
// little-endian words (one vector of lanes each).
template <typename V>
[[gnu::always_inline]] inline void Md5Compress(V& a, V& b, V& c, V& d, const V* words) {
  V aa = a, bb = b, cc = c, dd = d;
  Md5Steps(aa, bb, cc, dd, words, std::make_index_sequence<64>{});
  a += aa;
  b += bb;
  c += cc;
  d += dd;
}

// Runs `blocks` consecutive 64-byte blocks from `data` through one state.
void BlocksPortable(std::array<std::uint32_t, 4>& state, const std::uint8_t* data, std::size_t blocks);

// The states of up to 16 streams word by word, as the vector kernels load
// them: lane k's state is A[k], B[k], C[k], D[k].
struct alignas(64) TLaneStates {
  std::uint32_t A[kMaxLanes];
  std::uint32_t B[kMaxLanes];
  std::uint32_t C[kMaxLanes];
  std::uint32_t D[kMaxLanes];
};

#if defined(__x86_64__) || defined(__i386__)
#define TAVRIN_MD5_X86 1
// Run `blocks` 64-byte blocks through each of 8 (16) lanes: lane k reads
// consecutive blocks from data[k]. Every lane runs; a lane whose result is
// not wanted may read another lane's bytes.
void LanesAvx2(TLaneStates& states, const std::uint8_t* const* data, std::size_t blocks);
void LanesAvx512(TLaneStates& states, const std::uint8_t* const* data, std::size_t blocks);
#endif

}  // namespace tavrin::md5
