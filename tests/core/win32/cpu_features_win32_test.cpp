// Windows' side of the vector instructions: AVX-512 counts only where the
// system keeps its registers in thread contexts, whatever XCR0 says. Wine
// may run on a kernel that saves them while its own contexts do not; the
// kernels then fall back to AVX2.

#include "hashing/Md5Streams.h"
#include "platform/CpuFeatures.h"
#include "recovery/MulAdd.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tavrin {
namespace {

TEST(CpuFeaturesWin32, Avx512OnlyWhereTheSystemKeepsItsState) {
  const DWORD64 enabled = ::GetEnabledXStateFeatures();
  const bool kept = (enabled & os::kAvx512State) == os::kAvx512State;
  const os::TCpuReport report = os::ReadCpuReport();
  std::printf("XCR0 %#llx, system's XState features %#llx: AVX-512 %s\n",
              static_cast<unsigned long long>(report.Xcr0), static_cast<unsigned long long>(enabled),
              os::CpuFeatures().Avx512 ? "used" : "not used");
  EXPECT_EQ(os::SystemThreadState(), enabled);
  if (!kept) {
    EXPECT_FALSE(os::CpuFeatures().Avx512);
    EXPECT_NE(ChosenMd5Kernel(), TMd5Kernel::Avx512);
    EXPECT_FALSE(Md5KernelAvailable(TMd5Kernel::Avx512));
  }
  EXPECT_EQ(os::CpuFeatures().Avx512, kept && os::FeaturesOf(report, ~std::uint64_t{0}).Avx512);
}

}  // namespace
}  // namespace tavrin
