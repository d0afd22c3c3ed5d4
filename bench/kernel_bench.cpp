// The recovery engine's multiply-accumulate kernels beside memcpy, on one
// core: GB/s over a buffer that stays in the second-level cache (the engine
// reads 1 MiB blocks and multiplies them into each recovery slice), per
// second of this thread's processor time, so that other programs sharing the
// machine lower the figures less than they would wall-clock ones. Then the
// MD5 of a recovery set's hashes: libgcrypt's on one stream, and each
// multi-buffer kernel on as many independent streams as it has lanes (the
// figure is the bytes of all the streams together).
//
//   kernel-bench [MIB]   (data moved per measurement, default 4096)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "hashing/Hashes.h"
#include "hashing/Md5Streams.h"
#include "recovery/MulAdd.h"

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename F>
double GigabytesPerSecond(std::size_t bytes, std::size_t total, F&& step) {
  step();  // warm
  const double start = ThreadSeconds();
  for (std::size_t done = 0; done < total; done += bytes) step();
  return static_cast<double>(total) / (ThreadSeconds() - start) / 1e9;
}

void Print(const std::string& name, double rate, bool chosen) {
  std::printf("%-16s %8.2f GB/s%s\n", name.c_str(), rate, chosen ? "  (chosen)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrin::recovery;
  const std::size_t total = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4096) << 20;
  const std::size_t size = 256 << 10;
  std::vector<unsigned char> src(size), dst(size);
  for (std::size_t i = 0; i < size; ++i) src[i] = static_cast<unsigned char>(i * 131 + 7);
  Print("memcpy", GigabytesPerSecond(size, total, [&] {
          std::memcpy(dst.data(), src.data(), size);
          asm volatile("" : : "r"(dst.data()) : "memory");
        }), false);
  Print("xor", GigabytesPerSecond(size, total, [&] { XorInto(dst.data(), src.data(), size); }), false);
  for (TMulAddKernel kernel : kMulAddKernels) {
    if (!KernelAvailable(kernel)) continue;
    Print(std::string(KernelName(kernel)),
          GigabytesPerSecond(size, kernel == TMulAddKernel::Portable ? total / 8 : total,
                             [&] { MulAddUsing(kernel, dst.data(), src.data(), size, 0x1234); }),
          kernel == ChosenKernel());
  }
  tavrin::TMd5 md5;
  Print("md5 libgcrypt x1", GigabytesPerSecond(size, total / 4, [&] { md5.Update(src.data(), size); }), false);
  // Each stream its own bytes, as the pieces of a split are.
  std::vector<unsigned char> streamBytes(16 * size);
  for (std::size_t i = 0; i < streamBytes.size(); ++i) streamBytes[i] = static_cast<unsigned char>(i * 151 + 3);
  for (tavrin::TMd5Kernel kernel : tavrin::kMd5Kernels) {
    if (!tavrin::Md5KernelAvailable(kernel)) continue;
    const std::size_t lanes = tavrin::Md5KernelLanes(kernel);
    std::vector<tavrin::TMd5Stream> streams(lanes);
    std::vector<tavrin::TMd5Feed> feeds;
    for (std::size_t k = 0; k < lanes; ++k) feeds.push_back({&streams[k], streamBytes.data() + k * size, size});
    Print("md5 " + std::string(tavrin::Md5KernelName(kernel)) + " x" + std::to_string(lanes),
          GigabytesPerSecond(lanes * size, total / 4, [&] { tavrin::HashMd5StreamsUsing(kernel, feeds); }),
          kernel == tavrin::ChosenMd5Kernel());
  }
  return 0;
}
