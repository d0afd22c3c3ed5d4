// GF(2^16) arithmetic, PAR2's input-slice constants and the
// multiply-accumulate kernels, each checked against a bit-by-bit reference
// that shares no table with the code under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "recovery/Galois16.h"
#include "recovery/MulAdd.h"

namespace tavrin::recovery {
namespace {

// Carry-less multiplication reduced by x^16 + x^12 + x^3 + x + 1.
TGf16 ReferenceMultiply(TGf16 a, TGf16 b) {
  std::uint32_t product = 0;
  std::uint32_t shifted = a;
  for (int bit = 0; bit < 16; ++bit) {
    if (b & (1u << bit)) product ^= shifted;
    shifted <<= 1;
    if (shifted & 0x10000) shifted ^= 0x1100B;
  }
  return static_cast<TGf16>(product);
}

void ReferenceMulAdd(std::vector<std::uint8_t>& dst, const std::vector<std::uint8_t>& src, std::size_t offset,
                     std::size_t size, TGf16 factor) {
  for (std::size_t i = 0; i < size; i += 2) {
    const TGf16 word = static_cast<TGf16>(src[offset + i] | (src[offset + i + 1] << 8));
    const TGf16 product = ReferenceMultiply(factor, word);
    dst[offset + i] ^= static_cast<std::uint8_t>(product & 0xFF);
    dst[offset + i + 1] ^= static_cast<std::uint8_t>(product >> 8);
  }
}

TEST(Galois16, MultiplyDivideAndPowerAgreeWithTheReference) {
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    const auto a = static_cast<TGf16>(random());
    const auto b = static_cast<TGf16>(random());
    SCOPED_TRACE(testing::Message() << a << " * " << b);
    const TGf16 product = GfMultiply(a, b);
    ASSERT_EQ(product, ReferenceMultiply(a, b));
    if (b != 0) {
      ASSERT_EQ(GfDivide(product, b), a);
      ASSERT_EQ(GfMultiply(b, GfInverse(b)), 1);
    }
  }
  // 2 generates the whole group: 2^65535 is 1 again and no smaller power is.
  TGf16 power = 1;
  for (std::uint32_t n = 1; n < kGfOrder; ++n) {
    power = ReferenceMultiply(power, 2);
    ASSERT_NE(power, 1) << n;
    ASSERT_EQ(GfExp(n), power);
    ASSERT_EQ(GfLog(power), n);
  }
  EXPECT_EQ(ReferenceMultiply(power, 2), 1);
  EXPECT_EQ(GfPower(0, 0), 1);
  EXPECT_EQ(GfPower(0, 5), 0);
  EXPECT_EQ(GfPower(3, 3), ReferenceMultiply(3, ReferenceMultiply(3, 3)));
}

TEST(Galois16, InputSliceConstantsArePowersOfTwoWithExponentsCoprimeTo65535) {
  // 2^1, 2^2, 2^4, 2^7, 2^8, 2^11, 2^13, 2^14, 2^16 (x^16 = x^12 + x^3 + x + 1).
  const std::vector<TGf16> first{2, 4, 16, 128, 256, 2048, 8192, 16384, 0x100B};
  EXPECT_EQ(InputSliceConstants(static_cast<std::uint32_t>(first.size())), first);
  // The count of exponents in 1..65534 coprime to 65535 is phi(65535) =
  // 2 * 4 * 16 * 256 = 32768: exactly enough, and all distinct.
  std::vector<bool> seen(65536);
  for (std::uint32_t i = 0; i < kMaxInputSlices; ++i) {
    const TGf16 constant = InputSliceConstant(i);
    ASSERT_FALSE(seen[constant]) << i;
    seen[constant] = true;
  }
  EXPECT_THROW(InputSliceConstant(kMaxInputSlices), std::out_of_range);
}

class MulAddKernels : public testing::TestWithParam<TMulAddKernel> {};

// Every start alignment 0..63 (of both buffers) and every even length up
// to a few SIMD steps past the widest (128 bytes a step), so each kernel's
// main loop, its hand over to the narrower kernel and the portable tail are
// all crossed.
TEST_P(MulAddKernels, AgreeWithTheReferenceForEveryAlignmentAndLength) {
  const TMulAddKernel kernel = GetParam();
  if (!KernelAvailable(kernel)) GTEST_SKIP() << KernelName(kernel) << " is not available on this processor";
  std::mt19937 random(static_cast<unsigned>(kernel) + 1);
  const std::size_t longest = 400;
  const std::size_t span = 64 + longest;
  std::vector<std::uint8_t> source(span + 64);
  for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
  const TGf16 factors[] = {0, 1, 2, 0x8000, 0xFFFF, 0x100B, static_cast<TGf16>(random())};
  for (TGf16 factor : factors) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (std::size_t size = 0; size <= longest; size += 2) {
        std::vector<std::uint8_t> expected(source.size());
        for (auto& byte : expected) byte = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> actual = expected;
        // The source lies at another offset than the destination.
        std::vector<std::uint8_t> shiftedSource(source.size());
        const std::size_t sourceOffset = (offset * 7 + 3) % 64;
        std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size),
                  shiftedSource.begin() + static_cast<std::ptrdiff_t>(sourceOffset));
        std::vector<std::uint8_t> alignedSource(source.size());
        std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size),
                  alignedSource.begin() + static_cast<std::ptrdiff_t>(offset));
        ReferenceMulAdd(expected, alignedSource, offset, size, factor);
        MulAddUsing(kernel, actual.data() + offset, shiftedSource.data() + sourceOffset, size, factor);
        ASSERT_EQ(actual, expected) << KernelName(kernel) << " factor " << factor << " offset " << offset
                                    << " size " << size;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachKernel, MulAddKernels, testing::ValuesIn(kMulAddKernels),
                         [](const auto& kernel) { return std::string(KernelName(kernel.param)); });

TEST(MulAdd, TheChosenKernelAgreesWithThePortableOneOnALargeBuffer) {
  std::mt19937 random(99);
  std::vector<std::uint8_t> source(1 << 20);
  for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> chosen(source.size(), 0x5A);
  std::vector<std::uint8_t> portable = chosen;
  for (TGf16 factor : {static_cast<TGf16>(3), static_cast<TGf16>(0xBEEF)}) {
    MulAdd(chosen.data(), source.data(), source.size(), factor);
    MulAddUsing(TMulAddKernel::Portable, portable.data(), source.data(), source.size(), factor);
  }
  EXPECT_EQ(chosen, portable) << KernelName(ChosenKernel());
  // Adding the same product twice gives back the start: XOR is the field's sum.
  for (TGf16 factor : {static_cast<TGf16>(3), static_cast<TGf16>(0xBEEF)}) MulAdd(chosen.data(), source.data(), source.size(), factor);
  EXPECT_EQ(chosen, std::vector<std::uint8_t>(source.size(), 0x5A));
}

}  // namespace
}  // namespace tavrin::recovery
