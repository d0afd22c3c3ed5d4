/*
 * Reads the processor's CPUID leaves and XCR0 into a TCpuReport, then FeaturesOf turns that report
 * into feature flags after masking XCR0 by the states the system keeps with each thread.
 * CpuFeatures computes the result once and returns the same object from then on.
 */
#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TAVRIN_CPU_X86 1
#endif

namespace tavrin::os {

namespace {

// CPUID bits (Intel SDM volume 2A, CPUID).
constexpr std::uint32_t kLeaf1Ssse3 = 1u << 9;
constexpr std::uint32_t kLeaf1OsXsave = 1u << 27;
constexpr std::uint32_t kLeaf1Avx = 1u << 28;
constexpr std::uint32_t kLeaf7Avx2 = 1u << 5;
constexpr std::uint32_t kLeaf7Avx512F = 1u << 16;
constexpr std::uint32_t kLeaf7Avx512Bw = 1u << 30;
constexpr std::uint32_t kLeaf7Avx512Vl = 1u << 31;
constexpr std::uint32_t kLeaf7EcxGfni = 1u << 8;

bool HasAll(std::uint64_t bits, std::uint64_t wanted) { return (bits & wanted) == wanted; }

}  // namespace

TCpuFeatures FeaturesOf(const TCpuReport& report, std::uint64_t systemState) {
  // Without OSXSAVE no state past SSE's is enabled, whatever XCR0 was read as.
  const std::uint64_t kept = HasAll(report.Leaf1Ecx, kLeaf1OsXsave) ? report.Xcr0 & systemState : 0;
  // AVX2 needs both the SSE and YMM states kept, not just the CPUID bit: with XCR0 0x7 and a
  // system state of 0x3, kept is 0x3, so Avx2 is false.
  const bool ymm = HasAll(kept, kSseState | kYmmState) && HasAll(report.Leaf1Ecx, kLeaf1Avx);
  TCpuFeatures features;
  features.Ssse3 = HasAll(report.Leaf1Ecx, kLeaf1Ssse3);
  features.Avx2 = ymm && HasAll(report.Leaf7Ebx, kLeaf7Avx2);
  // AVX-512 also needs all three bits of 0xE0 kept, so a system that keeps only 0x7 leaves Avx512
  // false while Avx2 stays true.
  features.Avx512 = features.Avx2 && HasAll(kept, kAvx512State) &&
                    HasAll(report.Leaf7Ebx, kLeaf7Avx512F | kLeaf7Avx512Bw | kLeaf7Avx512Vl);
  // GFNI is judged by its CPUID bit alone, with no register-state check.
  features.Gfni = HasAll(report.Leaf7Ecx, kLeaf7EcxGfni);
  return features;
}

TCpuReport ReadCpuReport() {
  TCpuReport report;
#if defined(TAVRIN_CPU_X86)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Without leaf 1 the all-zero report is returned, and every feature comes out false.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return report;
  report.Leaf1Ecx = ecx;
  // When leaf 7 can't be read, its fields stay zero and AVX2, AVX-512 and GFNI stay off.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    report.Leaf7Ebx = ebx;
    report.Leaf7Ecx = ecx;
  }
  // XGETBV runs only when OSXSAVE is set; otherwise Xcr0 stays zero.
  if (report.Leaf1Ecx & kLeaf1OsXsave) {
    // XGETBV by its bytes' meaning, without the xsave target for one
    // instruction: XCR0 is register 0.
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    report.Xcr0 = (std::uint64_t{high} << 32) | low;
  }
#endif
  return report;
}

const TCpuFeatures& CpuFeatures() {
  // A function-local static is initialized once, even when first reached from several threads at
  // the same time.
  static const TCpuFeatures features = FeaturesOf(ReadCpuReport(), SystemThreadState());
  return features;
}

}  // namespace tavrin::os
