#include "hashing/HashedCopy.h"

#include "platform/FileIo.h"

#include <algorithm>
#include <string_view>

namespace tavrin {

namespace {

// One kernel copy of the checksummed way: the stage reads it back as one job.
constexpr std::int64_t KernelStep = std::int64_t{4} << 20;

// Fills `block` with up to `want` bytes; fewer only at the source's end.
std::size_t FillBlock(os::TReadFile& from, TChecksumBlock& block, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const std::size_t n = os::io::Read(from, reinterpret_cast<char*>(block.Data) + got, want - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

std::int64_t CopyHashed(os::TReadFile& from, os::TNewFile* to, std::optional<std::int64_t> count,
                        TChecksumPipeline& stage, std::int64_t part, const os::TCopied& copied, os::TCopyWay* way) {
  // A file whose status has no length (in /proc) is read to its end.
  const bool toEnd = !count && from.Size() == 0;
  const std::int64_t total = count.value_or(from.Size());
  std::int64_t done = 0;
  // `to` read back, opened at the first bytes that need it.
  std::shared_ptr<os::TReadFile> written;
  const auto readBack = [&] {
    if (!written) written = std::make_shared<os::TReadFile>(os::io::ReadBack(*to));
    return written;
  };
  // One step a turn: a stop request may be answered between two turns.
  while (toEnd || done < total) {
    const std::int64_t at = to != nullptr ? to->Size() : 0;
    if (to != nullptr && way != nullptr && *way == os::TCopyWay::Kernel && !toEnd) {
      // The kernel moves the bytes and the stage reads them back from `to`:
      // one copy in the kernel, and a read, cost less here than a read and a
      // write through the program's memory (bench/checksum_compare.sh).
      stage.AwaitReadBackRoom();
      const os::io::TKernelCopy step = os::io::KernelCopy(from, *to, std::min(total - done, KernelStep));
      if (step.Result == os::io::TKernelCopy::Moved) {
        stage.SubmitWritten(part, nullptr, static_cast<std::size_t>(step.Bytes), readBack(), at);
        done += step.Bytes;
        if (copied) copied(step.Bytes);
        continue;
      }
      if (step.Result == os::io::TKernelCopy::End) os::ThrowEndedEarly(from);
      if (step.Result == os::io::TKernelCopy::Refused) *way = os::TCopyWay::Buffer;
      // Failed: this block goes through the buffer, which names the file that fails.
    }
    TChecksumBlock* block = to != nullptr ? stage.AcquireForWrite() : stage.Acquire();
    std::size_t got = 0;
    try {
      const std::size_t want =
          toEnd ? block->Capacity : static_cast<std::size_t>(std::min<std::int64_t>(total - done, block->Capacity));
      got = FillBlock(from, *block, want);
      if (got > 0 && to != nullptr) to->Write(std::string_view(reinterpret_cast<const char*>(block->Data), got));
      // A sink reads every block back, the spare's are read back for the sums.
      if (got > 0 && (block->Spare || stage.HasSink())) readBack();
    } catch (...) {
      stage.Release(block);
      throw;
    }
    if (got == 0) {
      stage.Release(block);
      if (toEnd) break;
      os::ThrowEndedEarly(from);
    }
    // The stage hashes the block, or reads the bytes back from `to`: never
    // the source again, which may hold other bytes by then.
    stage.SubmitWritten(part, block, got, written, at);
    done += static_cast<std::int64_t>(got);
    if (copied) copied(static_cast<std::int64_t>(got));
  }
  // The length read must be the size taken at the open.
  if (!count && !toEnd) os::ExpectEnd(from);
  return done;
}

bool CloneHashed(os::TReadFile& from, os::TNewFile& to, std::int64_t count, TChecksumPipeline& stage,
                 std::int64_t part, TCloneSource& clone) {
  if (clone.Refused || count <= 0 || to.Size() != 0) return false;
  if (!clone.Shared) clone.Shared = std::make_shared<os::TReadFile>(os::io::Share(from));
  // Taken before the clone: a change of the source from here on sends the
  // stage to the piece.
  TSharedRange range;
  range.Before = os::io::StampOf(from);
  range.Offset = os::io::Position(from);
  const os::io::TKernelCopy step = os::io::CloneRange(from, to, count);
  if (step.Result != os::io::TKernelCopy::Moved) {
    // Failed too: the copy that follows names the file that fails.
    clone.Refused = true;
    return false;
  }
  range.Source = clone.Shared;
  range.Length = count;
  range.Own = std::make_shared<os::TReadFile>(os::io::ReadBack(to));
  stage.SubmitShared(part, range);
  return true;
}

}  // namespace tavrin
