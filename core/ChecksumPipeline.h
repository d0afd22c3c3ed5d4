#pragma once
// The checksum stage beside a copy: the copying thread reads each block into a
// buffer of a small fixed pool, writes it out, and hands it here; up to two
// threads of the stage hash it meanwhile, so the copy never waits for the
// hashing unless the whole pool is in flight.
//
// The data is a run of parts (the pieces of a split, the files of a join),
// numbered from 0, each a run of blocks. Per part it gives the size and the
// SHA-256; for the whole it gives the size and the CRC-32 of zip and SFV.
// The SHA-256 of one part is sequential, but parts are independent, and the
// CRC-32 of every block is taken apart and combined, so two threads share the
// work even when one part is the whole file.
//
// Thread rules: Acquire, Submit, Release, EndPart and Finish are called by
// one thread, the copying one. Cancel and PartDone may be called from any
// thread. The destructor cancels and joins the stage's threads; it never
// waits for blocks that were acquired and not handed back.
//
// Memory stays at the pool's size (Blocks x BlockSize) whatever the data's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Hashes.h"

namespace tavrin {

struct TChecksumOptions {
  // 8 blocks of 1 MiB: the copy can run four blocks ahead of both threads.
  std::size_t BlockSize = std::size_t{1} << 20;
  std::size_t Blocks = 8;
  int Threads = 2;
  bool Sha256 = true;  // per part
  bool Crc32 = true;   // of the whole
};

struct TPartSum {
  std::int64_t Size = 0;
  TSha256Digest Sha256{};  // zero when SHA-256 was not asked for
  std::uint32_t Crc32 = 0;  // of this part alone (0 when CRC-32 was not asked for)
};

struct TChecksums {
  std::vector<TPartSum> Parts;  // in part order
  std::int64_t Size = 0;        // of all the parts together
  std::uint32_t Crc32 = 0;      // of all the parts together
};

// One buffer of the pool, lent to the copying thread.
struct TChecksumBlock {
  unsigned char* Data = nullptr;
  std::size_t Capacity = 0;
};

// Thrown by Acquire, Submit, EndPart and Finish after Cancel.
struct TChecksumCancelled : std::exception {
  const char* what() const noexcept override { return "checksum stage cancelled"; }
};

class TChecksumPipeline {
public:
  explicit TChecksumPipeline(const TChecksumOptions& options = {});
  ~TChecksumPipeline();
  TChecksumPipeline(const TChecksumPipeline&) = delete;
  TChecksumPipeline& operator=(const TChecksumPipeline&) = delete;

  // A free block of the pool; waits while every block is in flight. Rethrows
  // a failure of a hashing thread.
  TChecksumBlock* Acquire();
  // Hands the first `length` bytes of `block` over as the next bytes of
  // `part`. Parts are handed over in order (a part may start before the one
  // before it has ended), and the blocks of one part in order. The block
  // returns to the pool when it is hashed.
  void Submit(std::int64_t part, TChecksumBlock* block, std::size_t length);
  // Gives an acquired block back unused (the copy failed before it was filled).
  void Release(TChecksumBlock* block);
  // No more bytes for `part`. A part that got no bytes is empty.
  void EndPart(std::int64_t part);
  // Waits until everything handed over is hashed, stops the threads and
  // returns the sums. Every part from 0 to the highest one seen must have
  // ended (std::logic_error otherwise). Once only.
  TChecksums Finish();
  // Stops the stage without waiting for the blocks in flight: a waiting or
  // later call of the copying thread throws TChecksumCancelled.
  void Cancel() noexcept;

  // The sums of `part` when it has ended and is wholly hashed (for a join that
  // compares each piece as soon as it can).
  std::optional<TPartSum> PartDone(std::int64_t part) const;

private:
  enum class TJobKind { Sha256, Crc32 };
  struct TJob {
    TJobKind Kind;
    std::int64_t Part;
    std::int64_t Sequence;  // of the block within its part
    TChecksumBlock* Block;
    std::size_t Length;
  };
  struct TPartState;

  void Run();
  bool TakeJob(std::unique_lock<std::mutex>& lock, TJob& job);
  void DoJob(const TJob& job, TPartState& part);
  void JobDone(const TJob& job, std::uint32_t crc);
  void FoldCrc(TPartState& part);
  void CompletePart(std::int64_t index);
  void ThrowIfStopped() const;
  TPartState& State(std::int64_t part);

  const TChecksumOptions FOptions;
  std::unique_ptr<unsigned char[]> FMemory;
  std::vector<TChecksumBlock> FBlocks;

  mutable std::mutex FMutex;
  std::condition_variable FWorkReady;  // the hashing threads wait here
  std::condition_variable FProgress;   // the copying thread waits here
  std::vector<TChecksumBlock*> FFree;
  std::map<TChecksumBlock*, int> FUses;  // jobs still to run on a block in flight
  std::deque<TJob> FJobs;
  std::map<std::int64_t, std::unique_ptr<TPartState>> FOpen;  // parts not yet complete
  std::vector<std::optional<TPartSum>> FDone;  // by part index
  std::int64_t FRunning = 0;  // jobs taken and not yet done
  bool FCancelled = false;
  bool FStopping = false;  // Finish has everything: the threads may end
  std::exception_ptr FFailure;
  std::vector<std::thread> FThreads;
};

}  // namespace tavrin
