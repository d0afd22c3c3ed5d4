#pragma once
// File and number helpers, and the join list's entry.
// None of them shows anything: the caller decides what a result means.

#include <cstdint>
#include <string>

#include "platform/Failure.h"
#include "platform/System.h"

namespace tavrin {

// Size in bytes of the file at `path` (links followed); 0 for a folder,
// a missing path, or anything that can't be asked.
std::int64_t FileSizeOf(const std::string& path);

// Decimal text with "," between groups of three digits, whatever the locale
// (1457664 -> "1,457,664", 999 -> "999", -1000 -> "-1,000").
std::string CommaStr(std::int64_t value);

// A size for a sentence: bytes below 1 MiB ("12,345 バイト", "12,345
// bytes"), else whole MiB rounded to the nearest, as the progress dialog
// counts them ("199 MB"), in the current language (Language.h).
std::string DataSizeText(std::int64_t bytes);

// True when the file system that holds `folder` has at least `needed` free
// bytes for an ordinary user (equal is enough; 0 is always enough). False when
// the folder can't be asked; `why` (when given) then holds the reason, and
// stays empty when there is just no room.
bool HasFreeSpace(const std::string& folder, std::int64_t needed);
// The same question of `system` (the real one, or a test's scripted disks).
bool HasFreeSpace(const os::TSystem& system, const std::string& folder, std::int64_t needed,
                  os::TFailure* why = nullptr);

// One entry of the join list.
struct TPasteFile {
  std::string Path;    // as handed in, unchanged
  std::string Name;    // file-name part without its extension
  std::string Ext;     // extension with its dot, or empty
  std::string Folder;  // folder part as shown in the list
  std::int64_t Size = 0;  // FileSizeOf(Path) when added
};

// Splits `path` into a TPasteFile and takes its size.
TPasteFile MakePasteFile(const std::string& path);

}  // namespace tavrin
