// Which vector instructions count, from what the processor reports and the
// register states the system keeps: a table of processors and systems, and
// this machine's answer beside GCC's own reading of it.
#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::os {
namespace {

// CPUID bits as the processor sets them.
constexpr std::uint32_t Ssse3 = 1u << 9, OsXsave = 1u << 27, Avx = 1u << 28;
constexpr std::uint32_t Avx2 = 1u << 5, Avx512F = 1u << 16, Avx512Bw = 1u << 30, Avx512Vl = 1u << 31;
constexpr std::uint32_t Gfni = 1u << 8;
constexpr std::uint32_t Leaf1All = Ssse3 | OsXsave | Avx;
constexpr std::uint32_t Leaf7All = Avx2 | Avx512F | Avx512Bw | Avx512Vl;
// XCR0: x87, SSE and AVX; with AVX-512's opmask and ZMM states.
constexpr std::uint64_t XcrAvx = 0x7, XcrAvx512 = 0xE7;
constexpr std::uint64_t EveryState = ~std::uint64_t{0};

std::string Describe(const TCpuFeatures& f) {
  return std::string("ssse3 ") + (f.Ssse3 ? "1" : "0") + " avx2 " + (f.Avx2 ? "1" : "0") + " avx512 " +
         (f.Avx512 ? "1" : "0") + " gfni " + (f.Gfni ? "1" : "0");
}

TEST(CpuFeatures, FromWhatTheProcessorAndTheSystemSay) {
  struct TRow {
    const char* Case;
    TCpuReport Report;
    std::uint64_t SystemState;
    TCpuFeatures Expected;
  };
  const TRow rows[] = {
      {"all of it, kept by the kernel", {Leaf1All, Leaf7All, Gfni, XcrAvx512}, EveryState, {true, true, true, true}},
      {"Wine whose contexts keep AVX only", {Leaf1All, Leaf7All, Gfni, XcrAvx512}, 0x7, {true, true, false, true}},
      {"a kernel that leaves AVX-512 off", {Leaf1All, Leaf7All, Gfni, XcrAvx}, EveryState, {true, true, false, true}},
      {"XSAVE not enabled (XCR0 unread)", {Ssse3 | Avx, Leaf7All, Gfni, XcrAvx512}, EveryState, {true, false, false, true}},
      {"YMM state not kept", {Leaf1All, Leaf7All, 0, 0x3}, EveryState, {true, false, false, false}},
      {"AVX-512 without BW", {Leaf1All, Avx2 | Avx512F | Avx512Vl, 0, XcrAvx512}, EveryState, {true, true, false, false}},
      {"AVX2 bit without AVX", {Ssse3 | OsXsave, Avx2, 0, XcrAvx}, EveryState, {true, false, false, false}},
      {"AVX without AVX2", {Leaf1All, 0, 0, XcrAvx}, EveryState, {true, false, false, false}},
      {"a processor of SSSE3 only", {Ssse3, 0, 0, 0}, EveryState, {true, false, false, false}},
      {"nothing", {}, EveryState, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    EXPECT_EQ(Describe(FeaturesOf(row.Report, row.SystemState)), Describe(row.Expected));
  }
}

TEST(CpuFeatures, ThisMachineIsReadOnceAndConsistently) {
  EXPECT_EQ(CpuFeatures(), FeaturesOf(ReadCpuReport(), SystemThreadState()));
  EXPECT_EQ(&CpuFeatures(), &CpuFeatures());
  // Wider sets count only with the narrower ones they build on.
  EXPECT_TRUE(!CpuFeatures().Avx512 || CpuFeatures().Avx2);
}

#if !defined(_WIN32) && (defined(__x86_64__) || defined(__i386__))
// A POSIX kernel's XCR0 is the whole answer, as GCC's run-time check reads it
// too (tests/core/win32/ has Windows' side, where the two may differ).
TEST(CpuFeatures, AgreeWithGccsReadingOfThisMachine) {
  TCpuFeatures gcc;
  gcc.Ssse3 = __builtin_cpu_supports("ssse3");
  gcc.Avx2 = __builtin_cpu_supports("avx2");
  gcc.Avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
  gcc.Gfni = __builtin_cpu_supports("gfni");
  EXPECT_EQ(Describe(CpuFeatures()), Describe(gcc));
}
#endif

}  // namespace
}  // namespace tavrin::os
