// hash-bench: the ceiling of a checksummed split or join, the hashing alone.
//
//   hash-bench [SIZE_MIB] [PART_SIZE]     (defaults: 1024 and 1457664)
//
// Prints, as medians of three runs over SIZE_MIB MiB held in memory (a 64 MiB
// buffer read over and over, larger than the caches, as the page cache would
// be): SHA-256 on one core, CRC-32 on one core, and the checksum stage with
// its pool fed parts of PART_SIZE bytes, the copying thread only copying each
// block into the pool as a read would; with two threads and, for the ratio,
// with one. Wall time close to CPU time means the machine had one core free.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChecksumPipeline.h"
#include "Hashes.h"

namespace {

using namespace tavrin;

constexpr std::size_t SourceSize = std::size_t{64} << 20;

struct TTimes {
  double Wall;  // seconds
  double Cpu;   // seconds of all threads
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TTimes Median(const std::function<void()>& run) {
  std::vector<TTimes> times;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    run();
    times.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     CpuSeconds() - cpuStart});
  }
  std::sort(times.begin(), times.end(), [](const TTimes& a, const TTimes& b) { return a.Wall < b.Wall; });
  return times[1];
}

// Calls `use` for each range of the `total` bytes, taken from the source in
// turn, at most `step` bytes at a time and never across a part of `part` bytes.
void ForEachRange(const unsigned char* source, std::int64_t total, std::int64_t part, std::size_t step,
                  const std::function<void(std::int64_t part, const unsigned char* data, std::size_t size)>& use) {
  std::int64_t done = 0;
  std::size_t at = 0;
  while (done < total) {
    const std::int64_t index = done / part;
    const std::int64_t leftInPart = std::min(total, (index + 1) * part) - done;
    std::size_t size = std::min<std::size_t>(step, static_cast<std::size_t>(leftInPart));
    size = std::min(size, SourceSize - at);
    use(index, source + at, size);
    done += static_cast<std::int64_t>(size);
    at = (at + size) % SourceSize;
  }
}

void Print(const char* what, std::int64_t total, const TTimes& t) {
  const double gib = static_cast<double>(total) / double(1 << 30);
  std::printf("%-34s %6.3f s wall  %6.3f s CPU  %7.0f MiB/s  (%.3f s per GiB)\n", what, t.Wall, t.Cpu,
              static_cast<double>(total) / double(1 << 20) / t.Wall, t.Wall / gib);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t total = (argc > 1 ? std::atoll(argv[1]) : 1024) << 20;
  const std::int64_t partSize = argc > 2 ? std::atoll(argv[2]) : 1457664;
  if (total <= 0 || partSize <= 0) {
    std::fprintf(stderr, "usage: hash-bench [SIZE_MIB] [PART_SIZE]\n");
    return 2;
  }
  auto source = std::make_unique<unsigned char[]>(SourceSize);
  for (std::size_t i = 0; i < SourceSize; ++i) source[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);

  std::printf("%lld MiB, parts of %lld bytes, medians of 3\n", static_cast<long long>(total >> 20),
              static_cast<long long>(partSize));
  const std::size_t step = std::size_t{1} << 20;

  std::string digest;
  Print("SHA-256, one core", total, Median([&] {
          TSha256 sha;
          ForEachRange(source.get(), total, total, step,
                       [&](std::int64_t, const unsigned char* data, std::size_t size) { sha.Update(data, size); });
          digest = Sha256Hex(sha.Final());
        }));
  std::uint32_t crc = 0;
  Print("CRC-32, one core", total, Median([&] {
          TCrc32 sum;
          ForEachRange(source.get(), total, total, step,
                       [&](std::int64_t, const unsigned char* data, std::size_t size) { sum.Update(data, size); });
          crc = sum.Value();
        }));
  Print("copy into the pool alone", total, Median([&] {
          std::vector<unsigned char> block(step);
          ForEachRange(source.get(), total, partSize, step,
                       [&](std::int64_t, const unsigned char* data, std::size_t size) {
                         std::memcpy(block.data(), data, size);
                       });
        }));

  struct TVariant {
    const char* Label;
    int Threads;
    bool Sha;
  };
  for (const TVariant& variant : {TVariant{"stage, SHA-256 + CRC-32, 2 threads", 2, true},
                                  TVariant{"stage, SHA-256 + CRC-32, 1 thread", 1, true},
                                  TVariant{"stage, CRC-32 only, 2 threads", 2, false}}) {
    TChecksums sums;
    const TTimes t = Median([&] {
      TChecksumPipeline stage({step, 8, variant.Threads, variant.Sha, true});
      std::int64_t open = -1;
      ForEachRange(source.get(), total, partSize, step,
                   [&](std::int64_t part, const unsigned char* data, std::size_t size) {
                     if (part != open && open >= 0) stage.EndPart(open);
                     open = part;
                     TChecksumBlock* block = stage.Acquire();
                     std::memcpy(block->Data, data, size);
                     stage.Submit(part, block, size);
                   });
      stage.EndPart(open);
      sums = stage.Finish();
    });
    Print(variant.Label, total, t);
    if (sums.Crc32 != crc) {
      std::fprintf(stderr, "the stage's CRC-32 %s differs from the serial %s\n", Crc32Hex(sums.Crc32).c_str(),
                   Crc32Hex(crc).c_str());
      return 1;
    }
  }
  std::printf("(SHA-256 of the whole %s, CRC-32 %s)\n", digest.c_str(), Crc32Hex(crc).c_str());
  return 0;
}
