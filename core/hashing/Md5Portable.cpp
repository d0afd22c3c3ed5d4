// MD5's compression on one stream, in plain C++: the portable kernel, and the
// first and last blocks of every stream.
#include "hashing/Md5Kernels.h"

namespace tavrin::md5 {

void BlocksPortable(std::array<std::uint32_t, 4>& state, const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (std::size_t n = 0; n < blocks; ++n, data += kBlockSize) {
    std::uint32_t words[16];
    // Little-endian words whatever the processor's order (a plain load on x86).
    for (int w = 0; w < 16; ++w)
      words[w] = std::uint32_t{data[4 * w]} | std::uint32_t{data[4 * w + 1]} << 8 |
                 std::uint32_t{data[4 * w + 2]} << 16 | std::uint32_t{data[4 * w + 3]} << 24;
    Md5Compress(a, b, c, d, words);
  }
  state = {a, b, c, d};
}

}  // namespace tavrin::md5
