// The recovery engine's multiply-accumulate kernels beside memcpy, on one
// core: GB/s over a buffer that stays in the second-level cache (the engine
// reads 1 MiB blocks and multiplies them into each recovery slice), and the
// MD5 of libgcrypt on one thread, the other hash of a recovery set.
//
//   kernel-bench [MIB]   (data moved per measurement, default 4096)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hashing/Hashes.h"
#include "recovery/MulAdd.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double GigabytesPerSecond(std::size_t bytes, std::size_t total, F&& step) {
  step();  // warm
  const auto start = Clock::now();
  for (std::size_t done = 0; done < total; done += bytes) step();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(total) / seconds / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrin::recovery;
  const std::size_t total = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4096) << 20;
  const std::size_t size = 256 << 10;
  std::vector<unsigned char> src(size), dst(size);
  for (std::size_t i = 0; i < size; ++i) src[i] = static_cast<unsigned char>(i * 131 + 7);
  std::printf("%-10s %8.2f GB/s\n", "memcpy", GigabytesPerSecond(size, total, [&] {
                std::memcpy(dst.data(), src.data(), size);
                asm volatile("" : : "r"(dst.data()) : "memory");
              }));
  std::printf("%-10s %8.2f GB/s\n", "xor", GigabytesPerSecond(size, total, [&] {
                XorInto(dst.data(), src.data(), size);
              }));
  for (TMulAddKernel kernel : {TMulAddKernel::Portable, TMulAddKernel::Ssse3, TMulAddKernel::Avx2}) {
    if (!KernelAvailable(kernel)) continue;
    std::printf("%-10s %8.2f GB/s%s\n", std::string(KernelName(kernel)).c_str(),
                GigabytesPerSecond(size, kernel == TMulAddKernel::Portable ? total / 8 : total,
                                   [&] { MulAddUsing(kernel, dst.data(), src.data(), size, 0x1234); }),
                kernel == ChosenKernel() ? "  (chosen)" : "");
  }
  tavrin::TMd5 md5;
  std::printf("%-10s %8.2f GB/s\n", "md5", GigabytesPerSecond(size, total / 4, [&] { md5.Update(src.data(), size); }));
  return 0;
}
