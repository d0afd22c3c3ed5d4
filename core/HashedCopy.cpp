#include "HashedCopy.h"

#include "platform/FileIo.h"

#include <algorithm>
#include <string_view>

namespace tavrin {

namespace {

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
                        TChecksumPipeline& stage, std::int64_t part, const os::TCopied& copied) {
  // A file whose status has no length (in /proc) is read to its end.
  const bool toEnd = !count && from.Size() == 0;
  const std::int64_t total = count.value_or(from.Size());
  std::int64_t done = 0;
  while (toEnd || done < total) {
    TChecksumBlock* block = stage.Acquire();
    std::size_t got = 0;
    try {
      const std::size_t want =
          toEnd ? block->Capacity : static_cast<std::size_t>(std::min<std::int64_t>(total - done, block->Capacity));
      got = FillBlock(from, *block, want);
      if (got > 0 && to != nullptr) to->Write(std::string_view(reinterpret_cast<const char*>(block->Data), got));
    } catch (...) {
      stage.Release(block);
      throw;
    }
    if (got == 0) {
      stage.Release(block);
      if (toEnd) break;
      os::ThrowEndedEarly(from);
    }
    stage.Submit(part, block, got);
    done += static_cast<std::int64_t>(got);
    if (copied) copied(static_cast<std::int64_t>(got));
  }
  // The length read must be the size taken at the open.
  if (!count && !toEnd) os::ExpectEnd(from);
  return done;
}

TSmallFile ReadSmallFile(const std::string& path, std::int64_t limit) {
  const os::TFailure tooLarge{os::TReason::Other, "大きすぎます。"};
  try {
    os::TReadFile file = os::TReadFile::Open(path);
    if (file.Size() > limit) return {std::nullopt, tooLarge};
    std::string text;
    char buffer[4096];
    for (;;) {
      // One byte past the limit tells a file that grew, or has no length in
      // its status (/proc), from one that fits.
      const std::int64_t room = limit + 1 - static_cast<std::int64_t>(text.size());
      const std::size_t n = os::io::Read(file, buffer, static_cast<std::size_t>(std::min<std::int64_t>(room, sizeof buffer)));
      if (n == 0) return {std::move(text), {}};
      text.append(buffer, n);
      if (static_cast<std::int64_t>(text.size()) > limit) return {std::nullopt, tooLarge};
    }
  } catch (const os::TFileError& e) {
    return {std::nullopt, e.Why()};
  }
}

}  // namespace tavrin
