#pragma once
// Small text files read and written whole: checksum files, batch files,
// scripts. Failures come back typed; what they are called in a message is
// the caller's to say.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Failure.h"
#include "platform/System.h"

namespace tavrin::os {

// The whole of a small text file of at most `limit` bytes, read no further
// than that. Without text, why: the system's reason (permission, a folder, a
// device), or TReason::TooLarge for a file that holds more than `limit`.
struct TSmallFile {
  std::optional<std::string> Text;
  TFailure Why;
};
TSmallFile ReadSmallFile(const std::string& path, std::int64_t limit);

// Writes `text` as the file at `path`, replacing one that is there whole
// (Replace.h): a failure (a full disk, say) leaves no half-written file that
// looks complete, and an existing file keeps its old contents until then.
// `durable`: on the disk before the return (a removable one). The failure,
// if any.
std::optional<TFileError> SaveTextFile(const std::string& path, const std::string& text,
                                       const TSystem& system = RealSystem(), bool durable = false);

}  // namespace tavrin::os
