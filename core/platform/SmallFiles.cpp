/*
 * Reads small files whole under a byte cap, and writes text files through TReplaceFile, returning
 * failures as values instead of throwing.
 */
#include "platform/SmallFiles.h"

#include <algorithm>

#include "platform/FileIo.h"
#include "platform/Files.h"
#include "platform/Replace.h"

namespace tavrin::os {

TSmallFile ReadSmallFile(const std::string& path, std::int64_t limit) {
  try {
    TReadFile file = TReadFile::Open(path);
    // The status size refuses an oversized file before any read.
    if (file.Size() > limit) return {std::nullopt, Failure(TReason::TooLarge)};
    std::string text;
    char buffer[4096];
    for (;;) {
      // One byte past the limit tells a file that grew, or has no length in
      // its status (/proc), from one that fits.
      const std::int64_t room = limit + 1 - static_cast<std::int64_t>(text.size());
      // Each read asks for at most room bytes, so text never passes limit + 1: with limit 10 and 8
      // bytes held, room is 3.
      const std::size_t n = io::Read(file, buffer, static_cast<std::size_t>(std::min<std::int64_t>(room, sizeof buffer)));
      if (n == 0) return {std::move(text), {}};
      text.append(buffer, n);
      if (static_cast<std::int64_t>(text.size()) > limit) return {std::nullopt, Failure(TReason::TooLarge)};
    }
  } catch (const TFileError& e) {
    return {std::nullopt, e.Why()};
  }
}

std::optional<TFileError> SaveTextFile(const std::string& path, const std::string& text, const TSystem& system,
                                       bool durable) {
  try {
    // Begin, Write and Commit run in that order; a throw from any of them is returned as the
    // failure.
    TReplaceFile file = TReplaceFile::Begin(path, system);
    file.Write(text);
    file.Commit(durable);
    return std::nullopt;
  } catch (const TFileError& e) {
    return e;
  }
}

}  // namespace tavrin::os
