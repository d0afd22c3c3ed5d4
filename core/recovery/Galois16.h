#pragma once
// Arithmetic in GF(2^16), the field of PAR2 2.0 recovery data.
//
// The field is built on the generator polynomial x^16 + x^12 + x^3 + x + 1
// (0x1100B); its element 2 generates the multiplicative group of 65535
// elements. Addition is XOR. A slice is a run of 16-bit little-endian words,
// each an element of the field; recovery slice e of a set is
//     sum over input slices i of  InputSliceConstant(i)^e * slice_i.
//
// Everything here is pure and thread-safe (the tables are built once, at
// first use, by a function-local static).

#include <cstdint>
#include <vector>

namespace tavrin::recovery {

using TGf16 = std::uint16_t;

inline constexpr std::uint32_t kGfGenerator = 0x1100B;
// Number of non-zero elements: the order of the multiplicative group.
inline constexpr std::uint32_t kGfOrder = 65535;
// PAR2's bound on input slices: there are 32768 usable constants.
inline constexpr std::uint32_t kMaxInputSlices = 32768;
// Exponents of recovery slices run from 0 to 65534.
inline constexpr std::uint32_t kMaxRecoveryExponent = 65534;

// log2 of a non-zero element (0..65534); Log(0) is undefined (returns 65535).
std::uint32_t GfLog(TGf16 value);
// 2^exponent, for any exponent (taken modulo 65535).
TGf16 GfExp(std::uint64_t exponent);

TGf16 GfMultiply(TGf16 a, TGf16 b);
// a / b; b must not be 0.
TGf16 GfDivide(TGf16 a, TGf16 b);
// 1 / a; a must not be 0.
TGf16 GfInverse(TGf16 a);
// base^exponent (0^0 is 1, as PAR2 has it).
TGf16 GfPower(TGf16 base, std::uint32_t exponent);

// The constant of the input slice at position `index` (0-based) of the set:
// 2^n for the index-th n >= 1 whose gcd with 65535 is 1 (n not divisible by
// 3, 5, 17 or 257). The first ones are 2, 4, 16, 128, 256, 2048, 8192, ...
// `index` must be below kMaxInputSlices.
TGf16 InputSliceConstant(std::uint32_t index);
// The first `count` constants at once.
std::vector<TGf16> InputSliceConstants(std::uint32_t count);

}  // namespace tavrin::recovery
