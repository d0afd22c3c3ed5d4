#pragma once
// The kernels behind MulAdd.h, one per source file so that each SIMD file is
// compiled for its own instruction set (function target attributes; the
// rest of the program is built for the baseline processor).

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrin::recovery::detail {

// The nibble tables of one factor: Table[n][v] is factor * (v << 4n), its
// low bytes in Low[n] and its high bytes in High[n], as PSHUFB wants them.
struct TNibbleTables {
  alignas(16) std::array<std::array<std::uint8_t, 16>, 4> Low;
  alignas(16) std::array<std::array<std::uint8_t, 16>, 4> High;
};
TNibbleTables MakeNibbleTables(std::uint16_t factor);

void MulAddPortable(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
#if defined(__x86_64__) || defined(__i386__)
#define TAVRIN_MULADD_X86 1
// Each handles the whole range (its tail through a narrower kernel, at last
// the portable one).
void MulAddSsse3(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
void MulAddAvx2(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
void MulAddAvx512(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
void MulAddGfni256(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
void MulAddGfni512(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint16_t factor);
#endif

}  // namespace tavrin::recovery::detail
