// The copy shared by the split and join workers and the in-place replace:
// the kernel's copy where it can, else one buffer.

#include "platform/Copy.h"

#include "platform/FileIo.h"

#include <algorithm>
#include <string_view>

namespace tavrin::os {

namespace {

// One kernel call moves at most this much, so that progress comes now and
// then and a stop request is not kept waiting long: between two calls the
// worker counts the bytes, may stop, and on a removable disk waits for the
// step before (write-behind), about 0.8 s for a USB stick writing 10 MB/s.
// The calls cost nothing that shows: 128 of them per GiB.
constexpr std::int64_t KernelStep = std::int64_t{8} << 20;


// Moves up to `count` bytes through the buffer; returns the bytes moved, at
// most one buffer's worth, 0 at the source's end.
std::int64_t CopyThroughBuffer(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer) {
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.Size())));
  const std::size_t got = io::Read(from, buffer.Data(), want);
  if (got > 0) to.Write(std::string_view(buffer.Data(), got));
  return static_cast<std::int64_t>(got);
}

// One step of at most `count` bytes, the way `way` says; 0 at the end.
std::int64_t CopyStep(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer, TCopyWay& way) {
  if (way == TCopyWay::Kernel) {
    const io::TKernelCopy step = io::KernelCopy(from, to, std::min(count, KernelStep));
    switch (step.Result) {
      case io::TKernelCopy::Moved:
        return step.Bytes;
      case io::TKernelCopy::End:
        return 0;
      case io::TKernelCopy::Refused:
        way = TCopyWay::Buffer;
        break;
      case io::TKernelCopy::Failed:
        // The kernel reports a failed read and a failed write alike: the
        // buffer tells the user which file it was.
        break;
    }
  }
  return CopyThroughBuffer(from, to, count, buffer);
}

}  // namespace

void ThrowEndedEarly(const TReadFile& from) {
  throw TFileError(CantReadText, from.Path(), Failure(TReason::ShortFile));
}

void ExpectEnd(TReadFile& from) {
  char probe = 0;
  if (io::Read(from, &probe, 1) != 0) throw TFileError(CantReadText, from.Path(), Failure(TReason::Changed));
}

void CopyData(TReadFile& from, TNewFile& to, std::int64_t count, TCopyBuffer& buffer, TCopyWay& way,
              const TCopied& copied) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t moved = CopyStep(from, to, count - done, buffer, way);
    if (moved == 0) ThrowEndedEarly(from);
    done += moved;
    if (copied) copied(moved);
  }
}

std::int64_t CopyWhole(TReadFile& from, TNewFile& to, TCopyBuffer& buffer, TCopyWay& way, const TCopied& copied) {
  std::int64_t done = 0;
  if (from.Size() > 0) {
    CopyData(from, to, from.Size(), buffer, way, copied);
    done = from.Size();
    // The length read must be the size taken at the open: a file that grew
    // meanwhile would be cut without a word.
    ExpectEnd(from);
    return done;
  }
  // No length in its status: read to the end, through the buffer (the
  // kernel's copy sees such files as empty).
  for (;;) {
    const std::int64_t moved = CopyThroughBuffer(from, to, static_cast<std::int64_t>(buffer.Size()), buffer);
    if (moved == 0) return done;
    done += moved;
    if (copied) copied(moved);
  }
}

}  // namespace tavrin::os
