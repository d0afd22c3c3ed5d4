#include "ChecksumPipeline.h"

#include <stdexcept>
#include <string>

namespace tavrin {

// One part while its blocks are in flight. The SHA-256 context is used by one
// hashing thread at a time (the one that set ShaBusy); everything else only
// under the stage's mutex.
struct TChecksumPipeline::TPartState {
  std::int64_t Size = 0;    // bytes handed over
  std::int64_t Blocks = 0;  // blocks handed over, the next block's sequence
  bool Ended = false;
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
  FMemory = std::make_unique_for_overwrite<unsigned char[]>(options.BlockSize * options.Blocks);
  FBlocks.resize(options.Blocks);
  for (std::size_t i = 0; i < options.Blocks; ++i) {
    FBlocks[i] = {FMemory.get() + i * options.BlockSize, options.BlockSize};
    FFree.push_back(&FBlocks[i]);
  }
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

void TChecksumPipeline::Release(TChecksumBlock* block) {
  std::lock_guard lock(FMutex);
  FFree.push_back(block);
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
  if (FOptions.Sha256) FJobs.push_back({TJobKind::Sha256, part, sequence, block, length});
  if (FOptions.Crc32) FJobs.push_back({TJobKind::Crc32, part, sequence, block, length});
  FWorkReady.notify_all();
}

void TChecksumPipeline::EndPart(std::int64_t part) {
  std::lock_guard lock(FMutex);
  ThrowIfStopped();
  State(part).Ended = true;
  CompletePart(part);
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

// Takes the oldest job that may run now: any CRC-32 job, or the SHA-256 job
// of a part that no other thread is hashing (the queue holds a part's blocks
// in order, so that job is the part's next block). False when the thread
// should end.
bool TChecksumPipeline::TakeJob(std::unique_lock<std::mutex>& lock, TJob& job) {
  for (;;) {
    if (FCancelled || FFailure) return false;
    for (auto it = FJobs.begin(); it != FJobs.end(); ++it) {
      if (it->Kind == TJobKind::Sha256) {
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
    FWorkReady.wait(lock);
  }
}

void TChecksumPipeline::Run() {
  std::unique_lock lock(FMutex);
  TJob job{};
  while (TakeJob(lock, job)) {
    TPartState& part = *FOpen.at(job.Part);
    lock.unlock();
    std::uint32_t crc = 0;
    try {
      if (job.Kind == TJobKind::Sha256) {
        part.Sha->Update(job.Block->Data, job.Length);
      } else {
        TCrc32 sum;
        sum.Update(job.Block->Data, job.Length);
        crc = sum.Value();
      }
    } catch (...) {
      lock.lock();
      --FRunning;
      if (!FFailure) FFailure = std::current_exception();
      FWorkReady.notify_all();
      FProgress.notify_all();
      return;
    }
    lock.lock();
    JobDone(job, crc);
  }
}

void TChecksumPipeline::JobDone(const TJob& job, std::uint32_t crc) {
  --FRunning;
  TPartState& part = *FOpen.at(job.Part);
  if (job.Kind == TJobKind::Sha256) {
    part.ShaBusy = false;
    ++part.ShaDone;
    FWorkReady.notify_all();  // the part's next block may wait for it
  } else {
    part.CrcAhead[job.Sequence] = {crc, job.Length};
    FoldCrc(part);
  }
  if (--FUses[job.Block] == 0) {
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
