// hash-bench: the ceiling of a checksummed split or join, the hashing alone.
//
//   hash-bench [SIZE_MIB] [PART_SIZE] [BLOCK_KIB]   (defaults: 1024, 1457664, 1024)
//   hash-bench split SOURCE PIECE_SIZE FOLDER [BLOCK_KIB]
//   hash-bench verify PIECE...
//
// Prints, as medians of three runs over SIZE_MIB MiB held in memory (a 64 MiB
// buffer read over and over, larger than the caches, as the page cache would
// be): SHA-256 on one core, CRC-32 on one core, and the checksum stage with
// its pool fed parts of PART_SIZE bytes, the copying thread only copying each
// block into the pool as a read would; with two threads and, for the ratio,
// with one. Wall time close to CPU time means the machine had one core free.
//
// split and verify are sketches of the checksummed split and of the check
// without a join, with plain read and write and the stage, to weigh them
// against `split -b N && sha256sum` and `sha256sum -c` before the workers
// carry the stage: split writes PIECE_SIZE pieces SOURCE-name.000 ... and
// STEM.sha256 and STEM.crc into FOLDER; verify hashes the pieces and prints
// what sha256sum would. Both print their wall time to stderr.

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

#include <fcntl.h>
#include <unistd.h>

#include "checks/ChecksumFiles.h"
#include "hashing/ChecksumPipeline.h"
#include "hashing/Hashes.h"
#include "split/PiecePlan.h"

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

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void WriteAll(int fd, const unsigned char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) Fail(name);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteText(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) Fail(path);
  WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size(), path);
  if (close(fd) != 0) Fail(path);
}

// Fills `block` from `fd` as far as `want` bytes go; the count read.
std::size_t ReadUpTo(int fd, TChecksumBlock* block, std::size_t want, const std::string& name) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = read(fd, block->Data + got, want - got);
    if (n < 0) Fail(name);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int SplitSketch(const std::string& source, std::int64_t pieceSize, const std::string& folder, std::size_t block) {
  const auto start = std::chrono::steady_clock::now();
  const int in = open(source.c_str(), O_RDONLY);
  if (in < 0) Fail(source);
  TChecksumPipeline stage({block, 8, 2, true, true});
  std::vector<std::string> names;
  for (std::int64_t part = 0;; ++part) {
    const std::string name = PieceName(source, part);
    int out = -1;
    std::int64_t left = pieceSize;
    while (left > 0) {
      TChecksumBlock* buffer = stage.Acquire();
      const std::size_t want = std::min<std::size_t>(block, static_cast<std::size_t>(left));
      const std::size_t got = ReadUpTo(in, buffer, want, source);
      if (got == 0) {
        stage.Release(buffer);
        break;
      }
      if (out < 0) {
        out = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0) Fail(name);
        names.push_back(name);
      }
      WriteAll(out, buffer->Data, got, name);
      stage.Submit(part, buffer, got);
      left -= static_cast<std::int64_t>(got);
    }
    if (out < 0) break;
    if (close(out) != 0) Fail(name);
    stage.EndPart(part);
  }
  close(in);
  const TChecksums sums = stage.Finish();
  std::string sha256;
  for (std::size_t i = 0; i < names.size(); ++i) sha256 += Sha256Line(sums.Parts[i].Sha256, names[i]);
  const TChecksumFileNames files = ChecksumNamesForSource(source);
  WriteText(folder + "/" + files.Sha256, sha256);
  WriteText(folder + "/" + files.Crc, BuildCrcFile(source, sums.Size, sums.Crc32));
  std::fprintf(stderr, "split with checksums: %zu pieces, %.3f s\n", names.size(), Since(start));
  return 0;
}

int VerifySketch(const std::vector<std::string>& pieces) {
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t Block = std::size_t{1} << 20;
  TChecksumPipeline stage({Block, 8, 2, true, false});
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const int in = open(pieces[i].c_str(), O_RDONLY);
    if (in < 0) Fail(pieces[i]);
    for (;;) {
      TChecksumBlock* buffer = stage.Acquire();
      const std::size_t got = ReadUpTo(in, buffer, Block, pieces[i]);
      if (got == 0) {
        stage.Release(buffer);
        break;
      }
      stage.Submit(static_cast<std::int64_t>(i), buffer, got);
    }
    close(in);
    stage.EndPart(static_cast<std::int64_t>(i));
  }
  const TChecksums sums = stage.Finish();
  for (std::size_t i = 0; i < pieces.size(); ++i)
    std::fputs(Sha256Line(sums.Parts[i].Sha256, pieces[i]).c_str(), stdout);
  std::fprintf(stderr, "verify: %zu pieces, %.3f s\n", pieces.size(), Since(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "split")
    return SplitSketch(argv[2], std::atoll(argv[3]), argv[4],
                       (argc > 5 ? static_cast<std::size_t>(std::atoll(argv[5])) : 1024) << 10);
  if (argc >= 3 && std::string(argv[1]) == "verify") return VerifySketch({argv + 2, argv + argc});

  const std::int64_t total = (argc > 1 ? std::atoll(argv[1]) : 1024) << 20;
  const std::int64_t partSize = argc > 2 ? std::atoll(argv[2]) : 1457664;
  const std::size_t step = (argc > 3 ? static_cast<std::size_t>(std::atoll(argv[3])) : 1024) << 10;
  if (total <= 0 || partSize <= 0 || step == 0) {
    std::fprintf(stderr, "usage: hash-bench [SIZE_MIB] [PART_SIZE] [BLOCK_KIB]\n"
                         "       hash-bench split SOURCE PIECE_SIZE FOLDER [BLOCK_KIB]\n"
                         "       hash-bench verify PIECE...\n");
    return 2;
  }
  auto source = std::make_unique<unsigned char[]>(SourceSize);
  for (std::size_t i = 0; i < SourceSize; ++i) source[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);

  std::printf("%lld MiB, parts of %lld bytes, medians of 3\n", static_cast<long long>(total >> 20),
              static_cast<long long>(partSize));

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
