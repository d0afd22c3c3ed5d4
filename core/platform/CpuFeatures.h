#pragma once
// The vector instructions this program may use here. An instruction set
// counts only when the processor has it (CPUID) and the system keeps its
// registers with each thread: the processor's XCR0 (XGETBV) says which
// register states the kernel saves on a thread switch, and on Windows the
// system also names the states its thread contexts carry. Under Wine the two
// can differ: a Linux kernel that saves AVX-512's registers, and a Wine whose
// contexts (exceptions, suspended threads) keep only AVX's. A ZMM register
// could then lose its upper half, so AVX-512 counts only where both say yes.
//
// Off x86 every feature is false and the portable code runs.

#include <cstdint>

namespace tavrin::os {

struct TCpuFeatures {
  bool Ssse3 = false;
  bool Avx2 = false;    // with the YMM state kept
  bool Avx512 = false;  // F, BW and VL, with the ZMM and mask states kept
  bool Gfni = false;    // the GF(2^8) affine and multiply instructions
  bool operator==(const TCpuFeatures&) const = default;
};

// What the processor reports: CPUID leaf 1's ECX, leaf 7's EBX and ECX, and
// XCR0 (zero where the system has not enabled XSAVE, which XGETBV needs).
struct TCpuReport {
  std::uint32_t Leaf1Ecx = 0;
  std::uint32_t Leaf7Ebx = 0;
  std::uint32_t Leaf7Ecx = 0;
  std::uint64_t Xcr0 = 0;
};

// XCR0's bits of the register states the features need.
inline constexpr std::uint64_t kSseState = 1u << 1;
inline constexpr std::uint64_t kYmmState = 1u << 2;
inline constexpr std::uint64_t kAvx512State = 0xE0;  // opmask, upper ZMM0-15, ZMM16-31

// The features of `report` on a system that keeps the states of
// `systemState` (XCR0's bit layout) with each thread.
TCpuFeatures FeaturesOf(const TCpuReport& report, std::uint64_t systemState);

// This processor's report; all zero off x86.
TCpuReport ReadCpuReport();

// The register states this system keeps with each thread: every state on
// POSIX systems, whose kernel enables in XCR0 only what it saves; on Windows
// the states it enables for thread contexts (platform/<os>/CpuState.cpp).
std::uint64_t SystemThreadState();

// FeaturesOf(ReadCpuReport(), SystemThreadState()), read once.
const TCpuFeatures& CpuFeatures();

}  // namespace tavrin::os
