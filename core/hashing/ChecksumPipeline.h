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
// A pool of blocks can't hold two large parts, and one part's SHA-256 keeps
// one thread busy: when the copy would wait for a block while a hashing thread
// has nothing it may do, the copy writes on through a spare block and the
// stage reads those bytes back from the file they were written to (page
// cache), up to a window of bytes. The copy then reaches the next part and
// both threads hash. Bytes read back are still the bytes written: never the
// source's, which may have changed since. Where a part shares its bytes with
// its source (a piece cloned from it), the stage reads the source's range and
// falls back to the part's own file when the source changed meanwhile.
//
// Thread rules: Acquire, AcquireForWrite, Submit, AwaitReadBackRoom,
// SubmitWritten, SubmitShared, Release, EndPart, WaitPart and Finish are
// called by one thread, the copying one. Cancel and PartDone may be called from any thread.
// The destructor cancels and joins the stage's threads; it never waits for
// blocks that were acquired and not handed back.
//
// A sink (PartBytesSink.h) gets every part's bytes as well, read back from
// the file they were written to by the same threads, several parts a call:
// the copy then hands each part's file over (SubmitWritten, SubmitShared)
// and runs ahead of the sink by at most the sink's window, so that
// consecutive parts are there to be read together.
//
// Memory stays at the pool's size ((Blocks + 1) x BlockSize: the pool and
// the spare block) plus a 128 KiB buffer for each hashing thread that reads
// bytes back, and with a sink a chunk of 128 KiB per lane for each thread,
// whatever the data's; the read-back window is in the page cache.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "hashing/Hashes.h"
#include "hashing/PartBytesSink.h"
#include "platform/FileIo.h"

namespace tavrin {

struct TChecksumOptions {
  // 8 blocks of 1 MiB: the copy can run four blocks ahead of both threads.
  std::size_t BlockSize = std::size_t{1} << 20;
  std::size_t Blocks = 8;
  int Threads = 2;
  bool Sha256 = true;  // per part
  bool Crc32 = true;   // of the whole
  // Bytes handed over to be read back (SubmitWritten) and not yet hashed:
  // more than a part of 100 MiB, so that the copy reaches the next part while
  // one thread hashes this one. Page cache, not the program's memory.
  std::int64_t ReadBackWindow = std::int64_t{256} << 20;
  // Called on a hashing thread before it hashes the first bytes of `part`,
  // which have been copied by then (tests change files there).
  std::function<void(std::int64_t part)> BeforeHashing = {};
  // Given every part's bytes, read back (see above); not owned, and it
  // outlives the stage. Each part's bytes must then come with the file
  // they were written to.
  IPartBytesSink* Sink = nullptr;
  // Bytes handed over and not yet given to the sink: the copy waits beyond
  // them. Room for the parts that fill the sink's lanes; the less, the more
  // surely they are still in the page cache when the sink reads them under
  // a memory cap (a 2 GiB split in 1,457,664-byte pieces under a 512 MiB
  // cap read 1.13 to 1.42 times the source with 64 MiB, 2.15 with 256 MiB).
  std::int64_t SinkWindow = std::int64_t{64} << 20;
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
  // The spare block of AcquireForWrite: handed back with SubmitWritten, its
  // bytes are read back from the file they were written to.
  bool Spare = false;
};

// A part whose bytes are those of a range of another file (a piece cloned
// from its source). The stage hashes the range and then compares the file's
// stamp with Before, taken before the part got its bytes: when it differs,
// the part's own copy, Own from its start, is hashed instead.
struct TSharedRange {
  std::shared_ptr<os::TReadFile> Source;
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
  os::io::TStamp Before;
  std::shared_ptr<os::TReadFile> Own;
};

// Thrown after Cancel by every call of the copying thread that hands over or
// waits: Acquire, AcquireForWrite, Submit, AwaitReadBackRoom, SubmitWritten,
// SubmitShared, EndPart, WaitPart and Finish.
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
  // As Acquire for bytes that the caller writes to a file before it hands
  // them over: when every block is in flight while a hashing thread has
  // nothing it may do, and the read-back window has room, gives the spare
  // block instead of waiting (see SubmitWritten).
  TChecksumBlock* AcquireForWrite();
  // Hands the first `length` bytes of `block` over as the next bytes of
  // `part`. Parts are handed over in order (a part may start before the one
  // before it has ended), and the blocks of one part in order. The block
  // returns to the pool when it is hashed. Not with a sink (std::logic_error).
  void Submit(std::int64_t part, TChecksumBlock* block, std::size_t length);
  // Whether a sink reads every part back: a block's bytes must then be
  // handed over with SubmitWritten and the file they were written to.
  bool HasSink() const { return FOptions.Sink != nullptr; }
  // Waits until the read-back window has room, before the caller writes
  // bytes with the kernel's copy to hand them over with SubmitWritten.
  void AwaitReadBackRoom();
  // Hands over `length` bytes written at `offset` of the file `written`
  // reads, from the spare block or by the kernel's copy (no block): the
  // stage reads them back from there. Any other block is handed over as
  // Submit does (and the sink reads it back from `written`).
  void SubmitWritten(std::int64_t part, TChecksumBlock* block, std::size_t length,
                     const std::shared_ptr<os::TReadFile>& written, std::int64_t offset);
  // Hands over the whole of `part` as the bytes of `range` (then EndPart).
  void SubmitShared(std::int64_t part, const TSharedRange& range);
  // Gives an acquired block back unused (the copy failed before it was filled).
  void Release(TChecksumBlock* block);
  // No more bytes for `part`. A part that got no bytes is empty.
  void EndPart(std::int64_t part);
  // Waits until `part`, ended, is wholly hashed (before a removable disk's
  // piece is synced and the disk may change) and gives its sums.
  TPartSum WaitPart(std::int64_t part);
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
  // Sha256 and Crc32 hash a pool block; ReadBack and Shared read a file
  // and take both sums of those bytes on one thread; Sink reads the next
  // chunk of several parts back for the sink.
  enum class TJobKind { Sha256, Crc32, ReadBack, Shared, Sink };
  struct TSinkChunk {
    std::int64_t Part;
    std::int64_t Offset;
    std::size_t Length;
    std::shared_ptr<os::TReadFile> File;
    std::int64_t FileOffset;  // of the chunk's first byte
  };
  struct TJob {
    TJobKind Kind;
    std::int64_t Part;
    std::int64_t Sequence;  // of its CRC-32 within its part
    TChecksumBlock* Block;
    std::size_t Length;
    std::shared_ptr<TSharedRange> Range;  // ReadBack and Shared: the bytes to read
    bool Sha = false;  // feeds the part's SHA-256 (in order, one thread at a time)
    bool Crc = false;  // gives the CRC-32 of its bytes
    std::int64_t OwnOffset = 0;  // Shared: where its bytes are in the part's own copy
    std::vector<TSinkChunk> Chunks;  // Sink
  };
  struct TPartState;

  void Run();
  bool TakeJob(std::unique_lock<std::mutex>& lock, TJob& job);
  bool TakeSinkJob(TJob& job);
  void RunSinkJob(const TJob& job, std::unique_ptr<unsigned char[]>& buffer);
  void SinkJobDone(const TJob& job);
  void OfferToSink(std::int64_t part, TPartState& state, const std::shared_ptr<os::TReadFile>& file,
                   std::int64_t offset, std::int64_t length);
  bool SinkHasRoom() const;
  void SubmitBlock(std::int64_t part, TChecksumBlock* block, std::size_t length,
                   const std::shared_ptr<os::TReadFile>& written, std::int64_t offset);
  void QueueRange(TJobKind kind, std::int64_t part, TPartState& state, const std::shared_ptr<TSharedRange>& range,
                  bool crcApart);
  std::uint32_t HashFile(const TJob& job, TPartState& part, unsigned char* buffer);
  bool HashRange(TSha256* sha, bool crc, os::TReadFile& file, std::int64_t offset, std::int64_t length,
                 unsigned char* buffer, std::uint32_t& sum);
  void JobDone(const TJob& job, std::uint32_t crc);
  void FoldCrc(TPartState& part);
  void CompletePart(std::int64_t index);
  void ThrowIfStopped() const;
  TPartState& State(std::int64_t part);

  const TChecksumOptions FOptions;
  std::unique_ptr<unsigned char[]> FMemory;
  std::vector<TChecksumBlock> FBlocks;
  TChecksumBlock FSpare;  // the copy's bounce buffer for bytes read back later
  bool FSpareLent = false;

  mutable std::mutex FMutex;
  std::condition_variable FWorkReady;  // the hashing threads wait here
  std::condition_variable FProgress;   // the copying thread waits here
  std::vector<TChecksumBlock*> FFree;
  std::map<TChecksumBlock*, int> FUses;  // jobs still to run on a block in flight
  std::deque<TJob> FJobs;
  std::map<std::int64_t, std::unique_ptr<TPartState>> FOpen;  // parts not yet complete
  std::vector<std::optional<TPartSum>> FDone;  // by part index
  std::int64_t FRunning = 0;  // jobs taken and not yet done
  int FIdle = 0;  // hashing threads waiting with nothing they may do
  std::int64_t FReadBackPending = 0;  // bytes handed over to read back, not yet hashed
  std::int64_t FSinkPending = 0;  // bytes handed over and not yet given to the sink
  std::set<std::int64_t> FSinkReady;  // parts with bytes for the sink and no thread on them
  bool FCancelled = false;
  std::atomic<bool> FStop{false};  // Cancel or a failure: a long read ends between blocks
  bool FStopping = false;  // Finish has everything: the threads may end
  std::exception_ptr FFailure;
  std::vector<std::thread> FThreads;
};

}  // namespace tavrin
