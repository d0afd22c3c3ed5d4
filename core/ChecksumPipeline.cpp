#include "ChecksumPipeline.h"

#include "platform/Copy.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tavrin {

namespace {

// The bytes a hashing thread reads back at a time, into a buffer of its own
// outside the pool (1 MiB cost as much CPU: 1 GiB split into 1457664-byte
// pieces, 1.94 s against 1.97 s, medians of 3).
constexpr std::int64_t ReadChunk = std::int64_t{128} << 10;

}  // namespace

// One part while its blocks are in flight. The SHA-256 context is used by one
// hashing thread at a time (the one that set ShaBusy); everything else only
// under the stage's mutex.
struct TChecksumPipeline::TPartState {
  std::int64_t Size = 0;    // bytes handed over
  std::int64_t Blocks = 0;  // blocks handed over, the next block's sequence
  bool Ended = false;
  bool Started = false;  // a hashing thread has taken one of its jobs
  std::optional<TSha256> Sha;
  bool ShaBusy = false;
  std::int64_t ShaDone = 0;  // blocks in the SHA-256 so far
  // The CRC-32 of the blocks before CrcNext, and the sums of later blocks
  // that were hashed early, each with its length.
  std::uint32_t Crc = 0;
  std::int64_t CrcNext = 0;
  std::map<std::int64_t, std::pair<std::uint32_t, std::size_t>> CrcAhead;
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
  FProgress.wait(lock, [this] { return !FFree.empty() || FCancelled || FFailure; });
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
  FProgress.wait(lock, [&] { return !FFree.empty() || readBack() || FCancelled || FFailure; });
  ThrowIfStopped();
  if (FFree.empty()) {
    FSpareLent = true;
    return &FSpare;
  }
  TChecksumBlock* block = FFree.back();
  FFree.pop_back();
  return block;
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
  std::unique_lock lock(FMutex);
  ThrowIfStopped();
  if (block->Spare) throw std::logic_error("checksum stage: the spare block is handed over with SubmitWritten");
  if (length > block->Capacity) throw std::logic_error("checksum stage: block overfilled");
  TPartState& state = State(part);
  const int uses = (FOptions.Sha256 ? 1 : 0) + (FOptions.Crc32 ? 1 : 0);
  if (length == 0 || uses == 0) {
    state.Size += static_cast<std::int64_t>(length);
    FFree.push_back(block);
    FProgress.notify_all();
    return;
  }
  const std::int64_t sequence = state.Blocks++;
  state.Size += static_cast<std::int64_t>(length);
  FUses[block] = uses;
  if (FOptions.Sha256) FJobs.push_back({TJobKind::Sha256, part, sequence, block, length, nullptr});
  if (FOptions.Crc32) FJobs.push_back({TJobKind::Crc32, part, sequence, block, length, nullptr});
  FWorkReady.notify_all();
}

void TChecksumPipeline::SubmitWritten(std::int64_t part, TChecksumBlock* block, std::size_t length,
                                      const std::shared_ptr<os::TReadFile>& written, std::int64_t offset) {
  if (block != nullptr && !block->Spare) return Submit(part, block, length);
  std::unique_lock lock(FMutex);
  if (block != nullptr) {
    FSpareLent = false;
    FProgress.notify_all();
  }
  ThrowIfStopped();
  if (block != nullptr && length > block->Capacity) throw std::logic_error("checksum stage: block overfilled");
  TPartState& state = State(part);
  state.Size += static_cast<std::int64_t>(length);
  if (length == 0 || !(FOptions.Sha256 || FOptions.Crc32)) return;
  const std::int64_t sequence = state.Blocks++;
  auto range = std::make_shared<TSharedRange>();
  range->Source = written;
  range->Offset = offset;
  range->Length = static_cast<std::int64_t>(length);
  FReadBackPending += range->Length;
  FJobs.push_back({TJobKind::ReadBack, part, sequence, nullptr, length, std::move(range)});
  FWorkReady.notify_all();
}

void TChecksumPipeline::AwaitReadBackRoom() {
  std::unique_lock lock(FMutex);
  FProgress.wait(lock, [this] { return FReadBackPending < FOptions.ReadBackWindow || FCancelled || FFailure; });
  ThrowIfStopped();
}

void TChecksumPipeline::SubmitShared(std::int64_t part, const TSharedRange& range) {
  std::unique_lock lock(FMutex);
  ThrowIfStopped();
  TPartState& state = State(part);
  if (state.Blocks > 0 || state.Size > 0) throw std::logic_error("checksum stage: a shared range is a whole part");
  state.Size = range.Length;
  if (range.Length > 0 && (FOptions.Sha256 || FOptions.Crc32)) {
    const std::int64_t sequence = state.Blocks++;
    FJobs.push_back({TJobKind::Shared, part, sequence, nullptr, 0, std::make_shared<TSharedRange>(range)});
    FWorkReady.notify_all();
  }
  state.Ended = true;
  CompletePart(part);
}

void TChecksumPipeline::EndPart(std::int64_t part) {
  std::lock_guard lock(FMutex);
  ThrowIfStopped();
  State(part).Ended = true;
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
  if (FOptions.Sha256 && part.ShaDone < part.Blocks) return;
  if (FOptions.Crc32 && part.CrcNext < part.Blocks) return;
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
// part's blocks in order, so that job is the part's next block). False when
// the thread should end.
bool TChecksumPipeline::TakeJob(std::unique_lock<std::mutex>& lock, TJob& job) {
  for (;;) {
    if (FCancelled || FFailure) return false;
    for (auto it = FJobs.begin(); it != FJobs.end(); ++it) {
      if (it->Kind != TJobKind::Crc32) {
        TPartState& part = *FOpen.at(it->Part);
        if (part.ShaBusy) continue;
        part.ShaBusy = true;
      }
      job = *it;
      FJobs.erase(it);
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

void TChecksumPipeline::Run() {
  std::unique_ptr<unsigned char[]> buffer;  // for the bytes this thread reads itself
  std::unique_lock lock(FMutex);
  TJob job{};
  while (TakeJob(lock, job)) {
    TPartState& part = *FOpen.at(job.Part);
    const bool first = !std::exchange(part.Started, true);
    lock.unlock();
    std::uint32_t crc = 0;
    try {
      if (first && FOptions.BeforeHashing) FOptions.BeforeHashing(job.Part);
      if (job.Kind == TJobKind::Sha256) {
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
    JobDone(job, crc);
  }
}

// Reads `length` bytes of `file` from `offset` into the part's SHA-256 and
// into `crc`, a block at a time. False when the file ended first.
bool TChecksumPipeline::HashRange(TPartState& part, os::TReadFile& file, std::int64_t offset, std::int64_t length,
                                  unsigned char* buffer, std::uint32_t& crc) {
  TCrc32 sum;
  std::int64_t done = 0;
  while (done < length) {
    if (FStop) throw TChecksumCancelled();
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - done, ReadChunk));
    const std::size_t got = os::io::ReadAt(file, offset + done, reinterpret_cast<char*>(buffer), want);
    if (got == 0) return false;
    if (part.Sha) part.Sha->Update(buffer, got);
    if (FOptions.Crc32) sum.Update(buffer, got);
    done += static_cast<std::int64_t>(got);
  }
  crc = sum.Value();
  return true;
}

// A job that reads its bytes: the part's own bytes read back from where they
// were written, or a shared range checked against its source's stamp. Runs
// while the part's SHA-256 is this thread's.
std::uint32_t TChecksumPipeline::HashFile(const TJob& job, TPartState& part, unsigned char* buffer) {
  const TSharedRange& range = *job.Range;
  std::uint32_t crc = 0;
  if (job.Kind == TJobKind::ReadBack) {
    if (!HashRange(part, *range.Source, range.Offset, range.Length, buffer, crc)) os::ThrowEndedEarly(*range.Source);
    return crc;
  }
  // The whole part is this job: its SHA-256 can start again.
  if (HashRange(part, *range.Source, range.Offset, range.Length, buffer, crc) &&
      os::io::StampOf(*range.Source) == range.Before) {
    return crc;
  }
  if (part.Sha) part.Sha.emplace();
  if (!HashRange(part, *range.Own, 0, range.Length, buffer, crc)) os::ThrowEndedEarly(*range.Own);
  return crc;
}

void TChecksumPipeline::JobDone(const TJob& job, std::uint32_t crc) {
  --FRunning;
  TPartState& part = *FOpen.at(job.Part);
  if (job.Kind == TJobKind::ReadBack) FReadBackPending -= job.Range->Length;
  if (job.Kind != TJobKind::Crc32) {
    part.ShaBusy = false;
    ++part.ShaDone;
    FWorkReady.notify_all();  // the part's next block may wait for it
  }
  if (job.Kind != TJobKind::Sha256) {
    const auto length = job.Kind == TJobKind::Crc32 ? job.Length : static_cast<std::size_t>(job.Range->Length);
    part.CrcAhead[job.Sequence] = {crc, length};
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
    FProgress.wait(lock, [this] { return (FJobs.empty() && FRunning == 0) || FCancelled || FFailure; });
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
