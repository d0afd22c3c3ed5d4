#include "hashing/ChecksumPipeline.h"

#include "platform/Copy.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tavrin {

namespace {

// A part that has grown past SplitAbove (or a shared one that large) gets the
// CRC-32 of what is read back taken apart, CrcSlice at a time, by whichever
// thread is free: one part's SHA-256 then leaves the other thread work, at
// the price of reading those bytes twice from the page cache.
constexpr std::int64_t SplitAbove = std::int64_t{16} << 20;
constexpr std::int64_t CrcSlice = std::int64_t{8} << 20;

// The bytes a hashing thread reads back at a time, into a buffer of its own
// outside the pool (1 MiB cost as much CPU: 1 GiB split into 1457664-byte
// pieces, 1.94 s against 1.97 s, medians of 3).
constexpr std::int64_t ReadChunk = std::int64_t{128} << 10;

// The bytes of one part that a sink job reads back: with 16 lanes a thread
// holds 2 MiB of chunks, which stay in its cache while the sink multiplies
// them into every recovery slice.
constexpr std::int64_t SinkChunk = std::int64_t{128} << 10;
// Where a sink's chunks start and end, but at a part's end (PartBytesSink.h).
constexpr std::int64_t SinkAlign = 4;

}  // namespace

// One part while its blocks are in flight. The SHA-256 context is used by one
// hashing thread at a time (the one that set ShaBusy); everything else only
// under the stage's mutex.
struct TChecksumPipeline::TPartState {
  std::int64_t Size = 0;    // bytes handed over
  std::int64_t ShaJobs = 0;  // jobs that feed the SHA-256, handed over
  std::int64_t CrcJobs = 0;  // jobs that give a CRC-32, the next one's sequence
  bool Ended = false;
  bool Started = false;  // a hashing thread has taken one of its jobs
  std::optional<TSha256> Sha;
  bool ShaBusy = false;
  std::int64_t ShaDone = 0;  // jobs in the SHA-256 so far
  // The CRC-32 of the blocks before CrcNext, and the sums of later blocks
  // that were hashed early, each with its length.
  std::uint32_t Crc = 0;
  std::int64_t CrcNext = 0;
  std::map<std::int64_t, std::pair<std::uint32_t, std::size_t>> CrcAhead;
  // The sink's side: the file the part's bytes are read back from, and how
  // many of them it has had; one thread at a time (SinkBusy) reads on.
  std::shared_ptr<os::TReadFile> SinkFile;
  std::int64_t SinkStart = 0;  // where the part's first byte is in SinkFile
  std::int64_t SinkDone = 0;
  bool SinkBusy = false;
};

TChecksumPipeline::TChecksumPipeline(const TChecksumOptions& options) : FOptions(options) {
  if (options.BlockSize == 0 || options.Blocks == 0) throw std::invalid_argument("checksum stage: empty pool");
  FMemory = std::make_unique_for_overwrite<unsigned char[]>(options.BlockSize * (options.Blocks + 1));
  FBlocks.resize(options.Blocks);
  for (std::size_t i = 0; i < options.Blocks; ++i) {
    FBlocks[i] = {FMemory.get() + i * options.BlockSize, options.BlockSize};
    FFree.push_back(&FBlocks[i]);
  }
  FSpare = {FMemory.get() + options.Blocks * options.BlockSize, options.BlockSize, true};
  const int threads = options.Threads < 1 ? 1 : options.Threads;
  try {
    for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Run(); });
  } catch (...) {
    Cancel();
    for (std::thread& thread : FThreads) thread.join();
    throw;
  }
}

TChecksumPipeline::~TChecksumPipeline() {
  Cancel();
  for (std::thread& thread : FThreads) {
    if (thread.joinable()) thread.join();
  }
}

void TChecksumPipeline::ThrowIfStopped() const {
  if (FFailure) std::rethrow_exception(FFailure);
  if (FCancelled) throw TChecksumCancelled();
}

TChecksumBlock* TChecksumPipeline::Acquire() {
  std::unique_lock lock(FMutex);
  FProgress.wait(lock, [this] { return (!FFree.empty() && SinkHasRoom()) || FCancelled || FFailure; });
  ThrowIfStopped();
  TChecksumBlock* block = FFree.back();
  FFree.pop_back();
  return block;
}

TChecksumBlock* TChecksumPipeline::AcquireForWrite() {
  std::unique_lock lock(FMutex);
  const auto readBack = [this] {
    return FIdle > 0 && !FSpareLent && FReadBackPending < FOptions.ReadBackWindow && FOptions.Sha256;
  };
  FProgress.wait(lock,
                 [&] { return ((!FFree.empty() || readBack()) && SinkHasRoom()) || FCancelled || FFailure; });
  ThrowIfStopped();
  if (FFree.empty()) {
    FSpareLent = true;
    return &FSpare;
  }
  TChecksumBlock* block = FFree.back();
  FFree.pop_back();
  return block;
}

// The copy may run ahead of the sink by its window: those bytes are in the
// page cache, and parts enough to fill the lanes are there.
bool TChecksumPipeline::SinkHasRoom() const {
  return FOptions.Sink == nullptr || FSinkPending < FOptions.SinkWindow;
}

void TChecksumPipeline::Release(TChecksumBlock* block) {
  std::lock_guard lock(FMutex);
  if (block->Spare) {
    FSpareLent = false;
  } else {
    FFree.push_back(block);
  }
  FProgress.notify_all();
}

TChecksumPipeline::TPartState& TChecksumPipeline::State(std::int64_t part) {
  if (part < 0) throw std::logic_error("checksum stage: negative part " + std::to_string(part));
  const auto index = static_cast<std::size_t>(part);
  if ((index < FDone.size() && FDone[index]) || FStopping)
    throw std::logic_error("checksum stage: part " + std::to_string(part) + " has ended");
  auto& state = FOpen[part];
  if (!state) {
    state = std::make_unique<TPartState>();
    if (FOptions.Sha256) state->Sha.emplace();
    if (index >= FDone.size()) FDone.resize(index + 1);
  }
  if (state->Ended) throw std::logic_error("checksum stage: part " + std::to_string(part) + " has ended");
  return *state;
}

void TChecksumPipeline::Submit(std::int64_t part, TChecksumBlock* block, std::size_t length) {
  SubmitBlock(part, block, length, nullptr, 0);
}

// Makes `length` more bytes of `part`, written at `offset` of `file`, the
// sink's to read. Called before they count in the part's size.
void TChecksumPipeline::OfferToSink(std::int64_t part, TPartState& state, const std::shared_ptr<os::TReadFile>& file,
                                    std::int64_t offset, std::int64_t length) {
  if (FOptions.Sink == nullptr || length == 0) return;
  if (!file) throw std::logic_error("checksum stage: the sink reads a part back from the file it was written to");
  // A part's bytes follow each other in its file.
  if (state.SinkFile && offset - state.Size != state.SinkStart)
    throw std::logic_error("checksum stage: a part's bytes lie apart in its file");
  state.SinkFile = file;
  state.SinkStart = offset - state.Size;
  FSinkPending += length;
  if (!state.SinkBusy) FSinkReady.insert(part);
  FWorkReady.notify_all();
}

void TChecksumPipeline::SubmitBlock(std::int64_t part, TChecksumBlock* block, std::size_t length,
                                    const std::shared_ptr<os::TReadFile>& written, std::int64_t offset) {
  std::unique_lock lock(FMutex);
  ThrowIfStopped();
  if (block->Spare) throw std::logic_error("checksum stage: the spare block is handed over with SubmitWritten");
  if (length > block->Capacity) throw std::logic_error("checksum stage: block overfilled");
  TPartState& state = State(part);
  OfferToSink(part, state, written, offset, static_cast<std::int64_t>(length));
  const int uses = (FOptions.Sha256 ? 1 : 0) + (FOptions.Crc32 ? 1 : 0);
  if (length == 0 || uses == 0) {
    state.Size += static_cast<std::int64_t>(length);
    FFree.push_back(block);
    FProgress.notify_all();
    return;
  }
  state.Size += static_cast<std::int64_t>(length);
  FUses[block] = uses;
  if (FOptions.Sha256) {
    ++state.ShaJobs;
    FJobs.push_back({TJobKind::Sha256, part, 0, block, length, nullptr, true, false, 0, {}});
  }
  if (FOptions.Crc32) {
    FJobs.push_back({TJobKind::Crc32, part, state.CrcJobs++, block, length, nullptr, false, true, 0, {}});
  }
  FWorkReady.notify_all();
}

void TChecksumPipeline::SubmitWritten(std::int64_t part, TChecksumBlock* block, std::size_t length,
                                      const std::shared_ptr<os::TReadFile>& written, std::int64_t offset) {
  if (block != nullptr && !block->Spare) return SubmitBlock(part, block, length, written, offset);
  std::unique_lock lock(FMutex);
  if (block != nullptr) {
    FSpareLent = false;
    FProgress.notify_all();
  }
  ThrowIfStopped();
  if (block != nullptr && length > block->Capacity) throw std::logic_error("checksum stage: block overfilled");
  TPartState& state = State(part);
  OfferToSink(part, state, written, offset, static_cast<std::int64_t>(length));
  const bool large = state.Size >= SplitAbove;
  state.Size += static_cast<std::int64_t>(length);
  if (length == 0 || !(FOptions.Sha256 || FOptions.Crc32)) return;
  auto range = std::make_shared<TSharedRange>();
  range->Source = written;
  range->Offset = offset;
  range->Length = static_cast<std::int64_t>(length);
  FReadBackPending += range->Length;
  QueueRange(TJobKind::ReadBack, part, state, range, large);
}

// Queues the jobs that read `range` as the part's next bytes: one that takes
// both sums, or, with `crcApart`, one for the SHA-256 and one per slice for
// the CRC-32.
void TChecksumPipeline::QueueRange(TJobKind kind, std::int64_t part, TPartState& state,
                                   const std::shared_ptr<TSharedRange>& range, bool crcApart) {
  const auto length = static_cast<std::size_t>(range->Length);
  if (!(crcApart && FOptions.Sha256 && FOptions.Crc32)) {
    if (FOptions.Sha256) ++state.ShaJobs;
    const std::int64_t sequence = FOptions.Crc32 ? state.CrcJobs++ : 0;
    FJobs.push_back({kind, part, sequence, nullptr, length, range, FOptions.Sha256, FOptions.Crc32, 0, {}});
  } else {
    ++state.ShaJobs;
    FJobs.push_back({kind, part, 0, nullptr, length, range, true, false, 0, {}});
    for (std::int64_t at = 0; at < range->Length; at += CrcSlice) {
      auto slice = std::make_shared<TSharedRange>(*range);
      slice->Offset = range->Offset + at;
      slice->Length = std::min(CrcSlice, range->Length - at);
      FJobs.push_back({kind, part, state.CrcJobs++, nullptr, static_cast<std::size_t>(slice->Length), slice, false,
                       true, at, {}});
    }
  }
  FWorkReady.notify_all();
}

void TChecksumPipeline::AwaitReadBackRoom() {
  std::unique_lock lock(FMutex);
  FProgress.wait(lock, [this] {
    return (FReadBackPending < FOptions.ReadBackWindow && SinkHasRoom()) || FCancelled || FFailure;
  });
  ThrowIfStopped();
}

void TChecksumPipeline::SubmitShared(std::int64_t part, const TSharedRange& range) {
  std::unique_lock lock(FMutex);
  ThrowIfStopped();
  TPartState& state = State(part);
  if (state.ShaJobs > 0 || state.CrcJobs > 0 || state.Size > 0) {
    throw std::logic_error("checksum stage: a shared range is a whole part");
  }
  // The sink reads the part's own copy: a change of the source since the
  // clone can't reach it.
  OfferToSink(part, state, range.Own, 0, range.Length);
  state.Size = range.Length;
  if (range.Length > 0 && (FOptions.Sha256 || FOptions.Crc32)) {
    QueueRange(TJobKind::Shared, part, state, std::make_shared<TSharedRange>(range), range.Length > SplitAbove);
  }
  state.Ended = true;
  CompletePart(part);
}

void TChecksumPipeline::EndPart(std::int64_t part) {
  std::lock_guard lock(FMutex);
  ThrowIfStopped();
  TPartState& state = State(part);
  state.Ended = true;
  // Its last bytes, held back while it could grow, are the sink's now.
  if (FOptions.Sink != nullptr && state.SinkDone < state.Size && !state.SinkBusy) {
    FSinkReady.insert(part);
    FWorkReady.notify_all();
  }
  CompletePart(part);
}

TPartSum TChecksumPipeline::WaitPart(std::int64_t part) {
  std::unique_lock lock(FMutex);
  const auto index = static_cast<std::size_t>(part);
  FProgress.wait(lock, [&] { return (index < FDone.size() && FDone[index]) || FCancelled || FFailure; });
  ThrowIfStopped();
  return *FDone[index];
}

// Moves a part to the finished ones once it has ended and every one of its
// blocks is in both sums.
void TChecksumPipeline::CompletePart(std::int64_t index) {
  const auto found = FOpen.find(index);
  TPartState& part = *found->second;
  if (!part.Ended) return;
  if (part.ShaDone < part.ShaJobs) return;
  if (part.CrcNext < part.CrcJobs) return;
  if (part.SinkDone < part.Size && FOptions.Sink != nullptr) return;
  TPartSum sum;
  sum.Size = part.Size;
  if (part.Sha) sum.Sha256 = part.Sha->Final();
  sum.Crc32 = part.Crc;
  FDone[static_cast<std::size_t>(index)] = sum;
  FOpen.erase(found);
  FProgress.notify_all();
}

// Takes the oldest job that may run now: any CRC-32 job, or a job that feeds
// the SHA-256 of a part that no other thread is hashing (the queue holds a
// part's blocks in order, so that job is the part's next block); then the
// sink's. False when the thread should end.
bool TChecksumPipeline::TakeJob(std::unique_lock<std::mutex>& lock, TJob& job) {
  for (;;) {
    if (FCancelled || FFailure) return false;
    for (auto it = FJobs.begin(); it != FJobs.end(); ++it) {
      if (it->Sha) {
        TPartState& part = *FOpen.at(it->Part);
        if (part.ShaBusy) continue;
        part.ShaBusy = true;
      }
      job = *it;
      FJobs.erase(it);
      ++FRunning;
      return true;
    }
    if (TakeSinkJob(job)) {
      ++FRunning;
      return true;
    }
    if (FStopping) return false;
    ++FIdle;
    FProgress.notify_all();  // a copy waiting for a block may write on instead
    FWorkReady.wait(lock);
    --FIdle;
  }
}

// The next chunk of the first parts, in part order, that have bytes for the
// sink and no thread on them: one for each lane the sink has.
bool TChecksumPipeline::TakeSinkJob(TJob& job) {
  if (FOptions.Sink == nullptr || FSinkReady.empty()) return false;
  const std::size_t lanes = std::max<std::size_t>(1, FOptions.Sink->Lanes());
  job = TJob{TJobKind::Sink, 0, 0, nullptr, 0, nullptr, false, false, 0, {}};
  while (!FSinkReady.empty() && job.Chunks.size() < lanes) {
    const std::int64_t index = *FSinkReady.begin();
    FSinkReady.erase(FSinkReady.begin());
    TPartState& state = *FOpen.at(index);
    // Chunks end on multiples of SinkChunk from the part's start, and on a
    // multiple of SinkAlign but at the part's end: the last bytes of a part
    // still growing wait for more (OfferToSink) or for its end (EndPart).
    std::int64_t end = std::min(state.Size, (state.SinkDone / SinkChunk + 1) * SinkChunk);
    if (!state.Ended) end -= end % SinkAlign;
    if (end <= state.SinkDone) continue;
    state.SinkBusy = true;
    job.Chunks.push_back({index, state.SinkDone, static_cast<std::size_t>(end - state.SinkDone), state.SinkFile,
                          state.SinkStart + state.SinkDone});
  }
  if (job.Chunks.empty()) return false;
  job.Part = job.Chunks.front().Part;
  return true;
}

// Reads each chunk of a sink job back and gives them to the sink together.
void TChecksumPipeline::RunSinkJob(const TJob& job, std::unique_ptr<unsigned char[]>& buffer) {
  constexpr std::size_t Stride = static_cast<std::size_t>(SinkChunk) + 4;
  if (!buffer) {
    buffer = std::make_unique_for_overwrite<unsigned char[]>(Stride * std::max<std::size_t>(1, FOptions.Sink->Lanes()));
  }
  std::vector<TPartBytes> chunks;
  chunks.reserve(job.Chunks.size());
  for (std::size_t i = 0; i < job.Chunks.size(); ++i) {
    if (FStop) throw TChecksumCancelled();
    const TSinkChunk& chunk = job.Chunks[i];
    unsigned char* data = buffer.get() + i * Stride;
    std::size_t got = 0;
    while (got < chunk.Length) {
      const std::size_t n = os::io::ReadAt(*chunk.File, chunk.FileOffset + static_cast<std::int64_t>(got),
                                           reinterpret_cast<char*>(data) + got, chunk.Length - got);
      if (n == 0) os::ThrowEndedEarly(*chunk.File);
      got += n;
    }
    std::fill_n(data + chunk.Length, 4, static_cast<unsigned char>(0));
    chunks.push_back({chunk.Part, chunk.Offset, data, chunk.Length});
  }
  FOptions.Sink->Take(chunks);
}

void TChecksumPipeline::SinkJobDone(const TJob& job) {
  --FRunning;
  for (const TSinkChunk& chunk : job.Chunks) {
    TPartState& state = *FOpen.at(chunk.Part);
    state.SinkBusy = false;
    state.SinkDone += static_cast<std::int64_t>(chunk.Length);
    FSinkPending -= static_cast<std::int64_t>(chunk.Length);
    if (state.SinkDone < state.Size) FSinkReady.insert(chunk.Part);
    CompletePart(chunk.Part);
  }
  FWorkReady.notify_all();
  FProgress.notify_all();
}

void TChecksumPipeline::Run() {
  std::unique_ptr<unsigned char[]> buffer;  // for the bytes this thread reads itself
  std::unique_ptr<unsigned char[]> sinkBuffer;  // a chunk for each of the sink's lanes
  std::unique_lock lock(FMutex);
  TJob job{};
  while (TakeJob(lock, job)) {
    // The parts whose first bytes this job hashes.
    std::vector<std::int64_t> first;
    if (job.Kind == TJobKind::Sink) {
      for (const TSinkChunk& chunk : job.Chunks)
        if (!std::exchange(FOpen.at(chunk.Part)->Started, true)) first.push_back(chunk.Part);
    } else if (!std::exchange(FOpen.at(job.Part)->Started, true)) {
      first.push_back(job.Part);
    }
    TPartState& part = *FOpen.at(job.Part);
    lock.unlock();
    std::uint32_t crc = 0;
    try {
      if (FOptions.BeforeHashing)
        for (const std::int64_t index : first) FOptions.BeforeHashing(index);
      if (job.Kind == TJobKind::Sink) {
        RunSinkJob(job, sinkBuffer);
      } else if (job.Kind == TJobKind::Sha256) {
        part.Sha->Update(job.Block->Data, job.Length);
      } else if (job.Kind == TJobKind::Crc32) {
        TCrc32 sum;
        sum.Update(job.Block->Data, job.Length);
        crc = sum.Value();
      } else {
        if (!buffer) buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(ReadChunk));
        crc = HashFile(job, part, buffer.get());
      }
    } catch (...) {
      lock.lock();
      --FRunning;
      if (!FFailure) FFailure = std::current_exception();
      FStop = true;
      FWorkReady.notify_all();
      FProgress.notify_all();
      return;
    }
    lock.lock();
    if (job.Kind == TJobKind::Sink) {
      SinkJobDone(job);
    } else {
      JobDone(job, crc);
    }
  }
}

// Reads `length` bytes of `file` from `offset` into `sha` (when given) and
// the CRC-32 `sum` (when `crc`), a chunk at a time. False when the file
// ended first.
bool TChecksumPipeline::HashRange(TSha256* sha, bool crc, os::TReadFile& file, std::int64_t offset,
                                  std::int64_t length, unsigned char* buffer, std::uint32_t& sum) {
  TCrc32 crc32;
  std::int64_t done = 0;
  while (done < length) {
    if (FStop) throw TChecksumCancelled();
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - done, ReadChunk));
    const std::size_t got = os::io::ReadAt(file, offset + done, reinterpret_cast<char*>(buffer), want);
    if (got == 0) return false;
    if (sha != nullptr) sha->Update(buffer, got);
    if (crc) crc32.Update(buffer, got);
    done += static_cast<std::int64_t>(got);
  }
  sum = crc32.Value();
  return true;
}

// A job that reads its bytes: the part's own bytes read back from where they
// were written, or a shared range checked against its source's stamp. Runs
// while the part's SHA-256 is this thread's when it feeds it.
std::uint32_t TChecksumPipeline::HashFile(const TJob& job, TPartState& part, unsigned char* buffer) {
  const TSharedRange& range = *job.Range;
  TSha256* sha = job.Sha && part.Sha ? &*part.Sha : nullptr;
  std::uint32_t crc = 0;
  if (job.Kind == TJobKind::ReadBack) {
    if (!HashRange(sha, job.Crc, *range.Source, range.Offset, range.Length, buffer, crc)) {
      os::ThrowEndedEarly(*range.Source);
    }
    return crc;
  }
  // Unchanged from before the part got its bytes to after they were read:
  // they are the part's.
  if (HashRange(sha, job.Crc, *range.Source, range.Offset, range.Length, buffer, crc) &&
      os::io::StampOf(*range.Source) == range.Before) {
    return crc;
  }
  // A job that feeds the SHA-256 covers the whole part: it starts again.
  if (sha != nullptr) sha = &part.Sha.emplace();
  if (!HashRange(sha, job.Crc, *range.Own, job.OwnOffset, range.Length, buffer, crc)) os::ThrowEndedEarly(*range.Own);
  return crc;
}

void TChecksumPipeline::JobDone(const TJob& job, std::uint32_t crc) {
  --FRunning;
  TPartState& part = *FOpen.at(job.Part);
  // A range read twice counts once, with the job that reads it for the SHA-256.
  if (job.Kind == TJobKind::ReadBack && (job.Sha || !FOptions.Sha256)) FReadBackPending -= job.Range->Length;
  if (job.Sha) {
    part.ShaBusy = false;
    ++part.ShaDone;
    FWorkReady.notify_all();  // the part's next block may wait for it
  }
  if (job.Crc) {
    part.CrcAhead[job.Sequence] = {crc, job.Length};
    FoldCrc(part);
  }
  if (job.Block != nullptr && --FUses[job.Block] == 0) {
    FUses.erase(job.Block);
    FFree.push_back(job.Block);
  }
  CompletePart(job.Part);
  FProgress.notify_all();
}

// Blocks' sums join the part's CRC-32 in order, each as soon as the ones
// before it are in.
void TChecksumPipeline::FoldCrc(TPartState& part) {
  for (auto next = part.CrcAhead.find(part.CrcNext); next != part.CrcAhead.end();
       next = part.CrcAhead.find(part.CrcNext)) {
    part.Crc = CombineCrc32(part.Crc, next->second.first, static_cast<std::int64_t>(next->second.second));
    part.CrcAhead.erase(next);
    ++part.CrcNext;
  }
}

TChecksums TChecksumPipeline::Finish() {
  TChecksums result;
  {
    std::unique_lock lock(FMutex);
    if (FStopping) throw std::logic_error("checksum stage: finished twice");
    FProgress.wait(lock, [this] {
      return (FJobs.empty() && FRunning == 0 && FSinkPending == 0) || FCancelled || FFailure;
    });
    ThrowIfStopped();
    for (std::size_t i = 0; i < FDone.size(); ++i) {
      if (!FDone[i]) throw std::logic_error("checksum stage: part " + std::to_string(i) + " has not ended");
    }
    FStopping = true;
    FWorkReady.notify_all();
    for (const auto& part : FDone) {
      result.Parts.push_back(*part);
      if (FOptions.Crc32) result.Crc32 = CombineCrc32(result.Crc32, part->Crc32, part->Size);
      result.Size += part->Size;
    }
  }
  for (std::thread& thread : FThreads) thread.join();
  return result;
}

void TChecksumPipeline::Cancel() noexcept {
  std::lock_guard lock(FMutex);
  FCancelled = true;
  FStop = true;
  FJobs.clear();
  FWorkReady.notify_all();
  FProgress.notify_all();
}

std::optional<TPartSum> TChecksumPipeline::PartDone(std::int64_t part) const {
  std::lock_guard lock(FMutex);
  if (part < 0 || static_cast<std::size_t>(part) >= FDone.size()) return std::nullopt;
  return FDone[static_cast<std::size_t>(part)];
}

}  // namespace tavrin
