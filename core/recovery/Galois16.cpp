/*
 * Builds the GF(2^16) log and exponent tables once, at first use, and answers multiplication,
 * division, powers and the PAR2 input slice constants by lookups in them.
 */
#include "recovery/Galois16.h"

#include <array>
#include <cassert>
#include <numeric>
#include <stdexcept>

namespace tavrin::recovery {

namespace {

struct TTables {
  std::array<std::uint16_t, 65536> Log;
  // Twice the group's order, so that Exp[Log a + Log b] needs no modulo.
  std::array<TGf16, 2 * kGfOrder> Exp;
  std::array<std::uint16_t, kMaxInputSlices> ConstantLogs;

  TTables() {
    // Walks the powers of 2: each step doubles the value and XORs in the generator when bit 16 is
    // set, so after 65535 steps every non-zero element has appeared once and Log inverts Exp.
    std::uint32_t value = 1;
    for (std::uint32_t n = 0; n < kGfOrder; ++n) {
      Exp[n] = static_cast<TGf16>(value);
      Exp[n + kGfOrder] = static_cast<TGf16>(value);
      Log[value] = static_cast<std::uint16_t>(n);
      value <<= 1;
      if (value & 0x10000) value ^= kGfGenerator;
    }
    Log[0] = static_cast<std::uint16_t>(kGfOrder);  // no logarithm
    std::uint32_t n = 1;
    // n skips exponents that share a factor with 65535: indexes 0 to 3 get n = 1, 2, 4, 7, which
    // give the constants 2, 4, 16, 128.
    for (std::uint32_t index = 0; index < kMaxInputSlices; ++index, ++n) {
      while (std::gcd(n, kGfOrder) != 1) ++n;
      ConstantLogs[index] = static_cast<std::uint16_t>(n);
    }
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

}  // namespace

std::uint32_t GfLog(TGf16 value) { return Tables().Log[value]; }

TGf16 GfExp(std::uint64_t exponent) { return Tables().Exp[exponent % kGfOrder]; }

TGf16 GfMultiply(TGf16 a, TGf16 b) {
  if (a == 0 || b == 0) return 0;
  const TTables& t = Tables();
  return t.Exp[t.Log[a] + t.Log[b]];
}

TGf16 GfDivide(TGf16 a, TGf16 b) {
  assert(b != 0);
  if (a == 0) return 0;
  const TTables& t = Tables();
  // Adding kGfOrder keeps the index non-negative, and the largest index, 65534 + 65535, stays
  // inside the doubled table of 131070 entries.
  return t.Exp[t.Log[a] + kGfOrder - t.Log[b]];
}

TGf16 GfInverse(TGf16 a) { return GfDivide(1, a); }

TGf16 GfPower(TGf16 base, std::uint32_t exponent) {
  if (exponent == 0) return 1;
  if (base == 0) return 0;
  // The 64-bit product cannot overflow before GfExp reduces it modulo 65535.
  return GfExp(static_cast<std::uint64_t>(Tables().Log[base]) * exponent);
}

TGf16 InputSliceConstant(std::uint32_t index) {
  if (index >= kMaxInputSlices) throw std::out_of_range("PAR2 input slice index past 32767");
  return GfExp(Tables().ConstantLogs[index]);
}

std::vector<TGf16> InputSliceConstants(std::uint32_t count) {
  std::vector<TGf16> constants;
  constants.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) constants.push_back(InputSliceConstant(i));
  return constants;
}

}  // namespace tavrin::recovery
