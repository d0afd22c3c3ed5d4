#include "hashing/Md5Streams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "hashing/Md5Kernels.h"
#include "platform/CpuFeatures.h"

namespace tavrin {

using md5::kBlockSize;

// The scheduler's view of a stream's state.
struct TMd5StreamAccess {
  static std::array<std::uint32_t, 4>& Words(TMd5Stream& s) { return s.FWords; }
  static std::uint64_t& Length(TMd5Stream& s) { return s.FLength; }
  static std::array<unsigned char, 64>& Pending(TMd5Stream& s) { return s.FPending; }
};

namespace {

using TLanesFunction = void (*)(md5::TLaneStates&, const std::uint8_t* const*, std::size_t);

bool CpuRuns(TMd5Kernel kernel) {
  switch (kernel) {
    case TMd5Kernel::Portable: return true;
#if defined(TAVRIN_MD5_X86)
    case TMd5Kernel::Avx2: return os::CpuFeatures().Avx2;
    case TMd5Kernel::Avx512: return os::CpuFeatures().Avx512;
#else
    default: return false;
#endif
  }
  return false;
}

TLanesFunction FunctionOf(TMd5Kernel kernel) {
  switch (kernel) {
#if defined(TAVRIN_MD5_X86)
    case TMd5Kernel::Avx2: return md5::LanesAvx2;
    case TMd5Kernel::Avx512: return md5::LanesAvx512;
#endif
    default: return nullptr;
  }
}

TMd5Kernel Choose() {
  if (CpuRuns(TMd5Kernel::Avx512)) return TMd5Kernel::Avx512;
  if (CpuRuns(TMd5Kernel::Avx2)) return TMd5Kernel::Avx2;
  return TMd5Kernel::Portable;
}

// The whole blocks one feed brings: the stream's pending block once the
// feed completes it, then the feed's own; its last bytes wait in Pending.
struct TFeedBlocks {
  TMd5Stream* Stream = nullptr;
  struct TRun {
    const std::uint8_t* Data = nullptr;
    std::size_t Blocks = 0;
  };
  TRun Runs[2];
  int RunCount = 0;
  const std::uint8_t* Tail = nullptr;
  std::size_t TailSize = 0;
};

// Takes the feed's bytes into its stream's length and pending block; true
// when the feed has whole blocks to hash (its tail is copied once they are).
bool Prepare(const TMd5Feed& feed, TFeedBlocks& job) {
  TMd5Stream& stream = *feed.Stream;
  auto& pendingBytes = TMd5StreamAccess::Pending(stream);
  auto* bytes = static_cast<const std::uint8_t*>(feed.Data);
  std::size_t size = feed.Size;
  const std::size_t pending = TMd5StreamAccess::Length(stream) % kBlockSize;
  TMd5StreamAccess::Length(stream) += size;
  job = TFeedBlocks{};
  job.Stream = &stream;
  if (pending != 0) {
    const std::size_t take = std::min(kBlockSize - pending, size);
    if (take > 0) std::memcpy(pendingBytes.data() + pending, bytes, take);
    if (pending + take < kBlockSize) return false;
    job.Runs[job.RunCount++] = {pendingBytes.data(), 1};
    bytes += take;
    size -= take;
  }
  const std::size_t blocks = size / kBlockSize;
  if (blocks > 0) job.Runs[job.RunCount++] = {bytes, blocks};
  job.Tail = bytes + blocks * kBlockSize;
  job.TailSize = size % kBlockSize;
  if (job.RunCount == 0) {
    if (job.TailSize > 0) std::memcpy(pendingBytes.data(), job.Tail, job.TailSize);
    return false;
  }
  return true;
}

// After the job's blocks: its last bytes become the stream's pending block
// (which may have been its first run, now hashed).
void Conclude(const TFeedBlocks& job) {
  if (job.TailSize > 0) std::memcpy(TMd5StreamAccess::Pending(*job.Stream).data(), job.Tail, job.TailSize);
}

// One lane of the vector kernel and the job it runs.
struct TSlot {
  TFeedBlocks* Job = nullptr;
  int Run = 0;
  const std::uint8_t* Data = nullptr;
  std::size_t Blocks = 0;  // left in the current run
};

void Enter(TSlot& slot, std::size_t lane, TFeedBlocks& job, md5::TLaneStates& states) {
  const auto& words = TMd5StreamAccess::Words(*job.Stream);
  states.A[lane] = words[0];
  states.B[lane] = words[1];
  states.C[lane] = words[2];
  states.D[lane] = words[3];
  slot = {&job, 0, job.Runs[0].Data, job.Runs[0].Blocks};
}

void Leave(TSlot& slot, std::size_t lane, const md5::TLaneStates& states) {
  TMd5StreamAccess::Words(*slot.Job->Stream) = {states.A[lane], states.B[lane], states.C[lane], states.D[lane]};
  Conclude(*slot.Job);
  slot = TSlot{};
}

// Runs the slot's remaining blocks with the portable code.
void FinishAlone(TSlot& slot, std::size_t lane, md5::TLaneStates& states) {
  std::array<std::uint32_t, 4> words{states.A[lane], states.B[lane], states.C[lane], states.D[lane]};
  md5::BlocksPortable(words, slot.Data, slot.Blocks);
  for (int run = slot.Run + 1; run < slot.Job->RunCount; ++run)
    md5::BlocksPortable(words, slot.Job->Runs[run].Data, slot.Job->Runs[run].Blocks);
  states.A[lane] = words[0];
  states.B[lane] = words[1];
  states.C[lane] = words[2];
  states.D[lane] = words[3];
  Leave(slot, lane, states);
}

void HashInLanes(TLanesFunction function, std::size_t lanes, std::vector<TFeedBlocks>& jobs) {
  md5::TLaneStates states{};
  TSlot slots[md5::kMaxLanes];
  const std::uint8_t* data[md5::kMaxLanes];
  std::size_t next = 0;
  for (;;) {
    std::size_t active = 0;
    std::size_t first = lanes;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      if (!slots[lane].Job && next < jobs.size()) Enter(slots[lane], lane, jobs[next++], states);
      if (slots[lane].Job) {
        ++active;
        first = std::min(first, lane);
      }
    }
    if (active == 0) return;
    // One lane of many runs at a fraction of plain code's speed.
    if (active == 1 && next == jobs.size()) return FinishAlone(slots[first], first, states);
    std::size_t blocks = SIZE_MAX;
    for (std::size_t lane = 0; lane < lanes; ++lane)
      if (slots[lane].Job) blocks = std::min(blocks, slots[lane].Blocks);
    // An idle lane reads a busy one's bytes, which last as long.
    for (std::size_t lane = 0; lane < lanes; ++lane) data[lane] = slots[lane].Job ? slots[lane].Data : slots[first].Data;
    function(states, data, blocks);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      TSlot& slot = slots[lane];
      if (!slot.Job) continue;
      slot.Data += blocks * kBlockSize;
      slot.Blocks -= blocks;
      if (slot.Blocks > 0) continue;
      if (++slot.Run < slot.Job->RunCount) {
        slot.Data = slot.Job->Runs[slot.Run].Data;
        slot.Blocks = slot.Job->Runs[slot.Run].Blocks;
      } else {
        Leave(slot, lane, states);
      }
    }
  }
}

}  // namespace

void TMd5Stream::Update(const void* data, std::size_t size) {
  TFeedBlocks job;
  if (!Prepare({this, data, size}, job)) return;
  for (int run = 0; run < job.RunCount; ++run) md5::BlocksPortable(FWords, job.Runs[run].Data, job.Runs[run].Blocks);
  Conclude(job);
}

// The padding of RFC 1321: a 1 bit, zeros up to 56 bytes into a block, and
// the length in bits as a little-endian 64-bit number.
TMd5Digest TMd5Stream::Final() {
  const std::size_t pending = FLength % kBlockSize;
  std::uint8_t last[2 * kBlockSize] = {};
  std::memcpy(last, FPending.data(), pending);
  last[pending] = 0x80;
  const std::size_t blocks = pending < 56 ? 1 : 2;
  const std::uint64_t bits = FLength * 8;
  for (std::size_t i = 0; i < 8; ++i) last[blocks * kBlockSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  md5::BlocksPortable(FWords, last, blocks);
  TMd5Digest digest;
  for (std::size_t i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(FWords[i / 4] >> (8 * (i % 4)));
  *this = TMd5Stream();
  return digest;
}

bool Md5KernelAvailable(TMd5Kernel kernel) { return CpuRuns(kernel); }

TMd5Kernel ChosenMd5Kernel() {
  static const TMd5Kernel chosen = Choose();
  return chosen;
}

std::string_view Md5KernelName(TMd5Kernel kernel) {
  switch (kernel) {
    case TMd5Kernel::Portable: return "portable";
    case TMd5Kernel::Avx2: return "avx2";
    case TMd5Kernel::Avx512: return "avx512";
  }
  return "?";
}

std::size_t Md5KernelLanes(TMd5Kernel kernel) {
  switch (kernel) {
    case TMd5Kernel::Portable: return 1;
    case TMd5Kernel::Avx2: return 8;
    case TMd5Kernel::Avx512: return 16;
  }
  return 1;
}

void HashMd5StreamsUsing(TMd5Kernel kernel, std::span<const TMd5Feed> feeds) {
  if (!Md5KernelAvailable(kernel)) throw std::logic_error("MD5 kernel not available here");
  const TLanesFunction function = FunctionOf(kernel);
  if (!function || feeds.size() == 1) {
    for (const TMd5Feed& feed : feeds) feed.Stream->Update(feed.Data, feed.Size);
    return;
  }
  std::vector<TFeedBlocks> jobs(feeds.size());
  std::size_t count = 0;
  for (const TMd5Feed& feed : feeds)
    if (Prepare(feed, jobs[count])) ++count;
  jobs.resize(count);
  HashInLanes(function, Md5KernelLanes(kernel), jobs);
}

void HashMd5Streams(std::span<const TMd5Feed> feeds) { HashMd5StreamsUsing(ChosenMd5Kernel(), feeds); }

}  // namespace tavrin
