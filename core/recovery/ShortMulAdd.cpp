/*
 * Multiplies little-endian 16-bit words by a field factor and XORs them into dst. Runs of ShortRun
 * bytes or more go to MulAdd, while shorter runs go word by word through GfMultiply.
 */
#include "recovery/ShortMulAdd.h"

#include <cstring>

#include "recovery/Galois16.h"
#include "recovery/MulAdd.h"

namespace tavrin::recovery {

void MulAddAnyLength(void* dst, const void* src, std::size_t size, std::uint16_t factor) {
  if (size >= ShortRun) {
    MulAdd(dst, src, size, factor);
    return;
  }
  if (factor == 0) return;
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  // Stepping by pairs leaves a trailing odd byte untouched.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto word = static_cast<TGf16>(s[i] | (s[i + 1] << 8));
    const TGf16 product = GfMultiply(factor, word);
    d[i] = static_cast<unsigned char>(d[i] ^ (product & 0xFF));
    d[i + 1] = static_cast<unsigned char>(d[i + 1] ^ (product >> 8));
  }
}

}  // namespace tavrin::recovery
