#include "recovery/RecoveryPass.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/FileIo.h"
#include "recovery/MulAdd.h"

namespace tavrin::recovery {

namespace {

// One block of the ring: bytes of one slice of one piece.
struct TBlock {
  std::vector<unsigned char> Data;  // kPassBlockSize + 4: room for the zeros up to a multiple of 4
  std::size_t Length = 0;
  std::size_t Piece = 0;
  std::size_t Slice = 0;          // index into the set's Slices()
  std::int64_t PieceOffset = 0;   // of the first byte, within the piece
  std::int64_t SliceOffset = 0;   // of the first byte, within the slice
  bool SliceEnds = false;
  bool PieceEnds = false;
};

// The ring: the reader fills block n in slot n % size once every consumer is
// done with block n - size; each consumer takes blocks 0, 1, 2, ... in order.
class TRing {
public:
  TRing(std::size_t blocks, int consumers) : FBlocks(blocks), FDone(static_cast<std::size_t>(consumers), 0) {
    for (TBlock& block : FBlocks) block.Data.assign(kPassBlockSize + 4, 0);
  }

  TBlock* ForWriting() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FFailure || FWritten - MinDone() < FBlocks.size(); });
    if (FFailure) std::rethrow_exception(FFailure);
    return &FBlocks[FWritten % FBlocks.size()];
  }
  void Written() {
    std::lock_guard lock(FMutex);
    ++FWritten;
    FChanged.notify_all();
  }
  void End() {
    std::lock_guard lock(FMutex);
    FEnded = true;
    FChanged.notify_all();
  }
  // The consumer's next block, or null at the end (or after a failure).
  const TBlock* ForReading(int consumer) {
    std::unique_lock lock(FMutex);
    const std::uint64_t next = FDone[static_cast<std::size_t>(consumer)];
    FChanged.wait(lock, [&] { return FFailure || FEnded || next < FWritten; });
    if (FFailure || next >= FWritten) return nullptr;
    return &FBlocks[next % FBlocks.size()];
  }
  void Read(int consumer) {
    std::lock_guard lock(FMutex);
    ++FDone[static_cast<std::size_t>(consumer)];
    FChanged.notify_all();
  }
  void Fail(std::exception_ptr failure) {
    std::lock_guard lock(FMutex);
    if (!FFailure) FFailure = failure;
    FChanged.notify_all();
  }
  std::exception_ptr Failure() {
    std::lock_guard lock(FMutex);
    return FFailure;
  }

private:
  std::uint64_t MinDone() const { return *std::min_element(FDone.begin(), FDone.end()); }
  std::vector<TBlock> FBlocks;
  std::vector<std::uint64_t> FDone;
  std::uint64_t FWritten = 0;
  bool FEnded = false;
  std::exception_ptr FFailure;
  std::mutex FMutex;
  std::condition_variable FChanged;
};

const unsigned char* Zeros() {
  static const std::vector<unsigned char> zeros(kPassBlockSize, 0);
  return zeros.data();
}

template <typename TSink>
void FeedZeros(TSink& sink, std::int64_t count) {
  while (count > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::int64_t>(count, kPassBlockSize));
    sink.Update(Zeros(), step);
    count -= step;
  }
}

// The CRC-32 consumer: every slice's, zero padding included, in order.
// On the first pass it fills the slices' Crc32; on a later one it compares.
class TCrcTaker {
public:
  TCrcTaker(const TPar2Set& set, const TPassJob& job, const std::string& path) : FSet(set), FJob(job), FPath(path) {}

  void Take(const TBlock& block) {
    if (block.SliceOffset == 0) FCrc = TCrc32();
    FCrc.Update(block.Data.data(), block.Length);
    if (!block.SliceEnds) return;
    FeedZeros(FCrc, FSet.SliceSize() - (block.SliceOffset + static_cast<std::int64_t>(block.Length)));
    const std::size_t slice = block.Slice - FSet.FirstSliceOf(block.Piece);
    if (FJob.Check && (*FJob.Check)[block.Piece].Slices.at(slice).Crc32 != FCrc.Value()) throw TSourceChanged(FPath);
    if (FJob.Hashes) (*FJob.Hashes)[block.Piece].Slices[slice].Crc32 = FCrc.Value();
  }

private:
  const TPar2Set& FSet;
  const TPassJob& FJob;
  const std::string& FPath;
  TCrc32 FCrc;
};

// The MD5 consumer of the first pass: each piece's, its head's and each
// slice's, in order.
class TMd5Taker {
public:
  TMd5Taker(const TPar2Set& set, const TPassJob& job, const std::string& path) : FSet(set), FJob(job), FPath(path) {}

  void Take(const TBlock& block) {
    if (block.PieceOffset == 0) {
      FSeparateSliceMd5 = FSet.SliceCountOf(block.Piece) > 1;
      FFileMd5.emplace();
      FHeadMd5.emplace();
    }
    if (block.SliceOffset == 0 && FSeparateSliceMd5) FSliceMd5.emplace();
    FFileMd5->Update(block.Data.data(), block.Length);
    if (FSeparateSliceMd5) FSliceMd5->Update(block.Data.data(), block.Length);
    if (block.PieceOffset < static_cast<std::int64_t>(kFileIdHeadSize)) {
      const auto head = static_cast<std::size_t>(std::min<std::int64_t>(
          static_cast<std::int64_t>(block.Length), static_cast<std::int64_t>(kFileIdHeadSize) - block.PieceOffset));
      FHeadMd5->Update(block.Data.data(), head);
    }
    if (!block.SliceEnds) return;
    const std::int64_t padding = FSet.SliceSize() - (block.SliceOffset + static_cast<std::int64_t>(block.Length));
    TPieceHashes& hashes = (*FJob.Hashes)[block.Piece];
    const std::size_t slice = block.Slice - FSet.FirstSliceOf(block.Piece);
    if (FSeparateSliceMd5) {
      FeedZeros(*FSliceMd5, padding);
      hashes.Slices[slice].Md5 = FSliceMd5->Final();
    } else {
      // The piece is this one slice: its context so far, padded.
      TMd5 padded = FFileMd5->Copy();
      FeedZeros(padded, padding);
      hashes.Slices[slice].Md5 = padded.Final();
    }
    if (block.PieceEnds) {
      hashes.FileMd5 = FFileMd5->Final();
      hashes.HeadMd5 = FHeadMd5->Final();
      if (hashes.HeadMd5 != FSet.Pieces()[block.Piece].HeadMd5) throw TSourceChanged(FPath);
    }
  }

private:
  const TPar2Set& FSet;
  const TPassJob& FJob;
  const std::string& FPath;
  bool FSeparateSliceMd5 = false;
  std::optional<TMd5> FFileMd5;
  std::optional<TMd5> FHeadMd5;
  std::optional<TMd5> FSliceMd5;
};

// A multiplying consumer: recovery slices [from, to) of the pass.
void Multiply(const TPar2Set& set, const TPassJob& job, const TBlock& block, std::uint32_t from, std::uint32_t to) {
  const TGf16 constant = set.Slices()[block.Slice].Constant;
  const std::size_t even = (block.Length + 1) & ~std::size_t{1};
  const auto sliceSize = static_cast<std::size_t>(set.SliceSize());
  for (std::uint32_t k = from; k < to; ++k) {
    const TGf16 factor = GfPower(constant, job.FirstExponent + k);
    MulAdd(job.Recovery + k * sliceSize + static_cast<std::size_t>(block.SliceOffset), block.Data.data(), even,
           factor);
  }
}

}  // namespace

void RunRecoveryPass(os::TReadFile& source, const TPar2Set& set, const TPassJob& job) {
  // MD5 (the first pass) and CRC-32 each keep a thread busy; the
  // multiplying threads share the recovery slices.
  const bool crc = job.Hashes || job.Check;
  const bool md5 = job.Hashes != nullptr;
  int mulThreads = job.MulThreads > 0 ? job.MulThreads
                                      : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  mulThreads = std::min<int>(mulThreads, static_cast<int>(std::max<std::uint32_t>(job.Count, 1)));
  const int consumers = mulThreads + (crc ? 1 : 0) + (md5 ? 1 : 0);
  TRing ring(kPassBlocks, consumers);
  const std::string& path = source.Path();

  if (job.Hashes) {
    // Sized first: the CRC-32 and MD5 threads fill their own fields.
    job.Hashes->assign(set.Pieces().size(), TPieceHashes{});
    for (std::size_t piece = 0; piece < set.Pieces().size(); ++piece) {
      (*job.Hashes)[piece].Slices.resize(static_cast<std::size_t>(set.SliceCountOf(piece)));
    }
  }
  std::vector<std::thread> threads;
  const auto consume = [&ring](int consumer, auto&& take) {
    try {
      while (const TBlock* block = ring.ForReading(consumer)) {
        take(*block);
        ring.Read(consumer);
      }
    } catch (...) {
      ring.Fail(std::current_exception());
    }
  };
  // Each multiplying thread owns a share of the recovery slices: no locks.
  for (int t = 0; t < mulThreads; ++t) {
    const auto from = static_cast<std::uint32_t>(std::uint64_t{job.Count} * t / mulThreads);
    const auto to = static_cast<std::uint32_t>(std::uint64_t{job.Count} * (t + 1) / mulThreads);
    threads.emplace_back([&, t, from, to] {
      consume(t, [&](const TBlock& block) { Multiply(set, job, block, from, to); });
    });
  }
  std::optional<TCrcTaker> crcTaker;
  std::optional<TMd5Taker> md5Taker;
  int next = mulThreads;
  if (crc) {
    crcTaker.emplace(set, job, path);
    threads.emplace_back([&, c = next++] { consume(c, [&](const TBlock& block) { crcTaker->Take(block); }); });
  }
  if (md5) {
    md5Taker.emplace(set, job, path);
    threads.emplace_back([&, c = next++] { consume(c, [&](const TBlock& block) { md5Taker->Take(block); }); });
  }
  std::exception_ptr failure;
  try {
    // The pieces in source order, each slice in blocks that never cross it.
    for (std::size_t piece = 0; piece < set.Pieces().size(); ++piece) {
      const TSetPiece& p = set.Pieces()[piece];
      for (std::int64_t at = 0; at < p.Length;) {
        if (job.Stopped && job.Stopped()) throw TRecoveryStopped();
        const std::int64_t sliceInPiece = at / set.SliceSize();
        const std::int64_t sliceOffset = at % set.SliceSize();
        const std::int64_t sliceEnd = std::min(p.Length, (sliceInPiece + 1) * set.SliceSize());
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kPassBlockSize, sliceEnd - at));
        TBlock* block = ring.ForWriting();
        std::size_t got = 0;
        while (got < want) {
          const std::size_t n = os::io::ReadAt(source, p.Offset + at + static_cast<std::int64_t>(got),
                                               reinterpret_cast<char*>(block->Data.data()) + got, want - got);
          if (n == 0) throw TSourceChanged(path);  // shorter than when it was split
          got += n;
        }
        std::memset(block->Data.data() + want, 0, 4);
        block->Length = want;
        block->Piece = piece;
        block->Slice = set.FirstSliceOf(piece) + static_cast<std::size_t>(sliceInPiece);
        block->PieceOffset = at;
        block->SliceOffset = sliceOffset;
        at += static_cast<std::int64_t>(want);
        block->SliceEnds = at == sliceEnd;
        block->PieceEnds = at == p.Length;
        ring.Written();
        if (job.Read) job.Read(static_cast<std::int64_t>(want));
      }
    }
  } catch (...) {
    failure = std::current_exception();
    ring.Fail(failure);
  }
  ring.End();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  if (const std::exception_ptr consumerFailure = ring.Failure()) std::rethrow_exception(consumerFailure);
}

std::vector<TPar2Hash> ReadPieceHeads(const std::string& sourcePath, const std::vector<TSetPiece>& pieces) {
  os::TReadFile source = os::TReadFile::Open(sourcePath);
  std::vector<TPar2Hash> heads;
  std::vector<char> buffer(kFileIdHeadSize);
  for (const TSetPiece& piece : pieces) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(piece.Length, kFileIdHeadSize));
    std::size_t got = 0;
    while (got < want) {
      const std::size_t n = os::io::ReadAt(source, piece.Offset + static_cast<std::int64_t>(got), buffer.data() + got,
                                           want - got);
      if (n == 0) throw TSourceChanged(sourcePath);
      got += n;
    }
    heads.push_back(Md5Of(buffer.data(), want));
  }
  return heads;
}

}  // namespace tavrin::recovery
