#include "sets/MyData.h"

#include "platform/Os.h"
#include "text/Language.h"
#include "text/PathScan.h"

namespace tavrin {

std::int64_t FileSizeOf(const std::string& path) {
  // Regular files only: a folder, a missing path or a device counts 0, so
  // one test for 0 turns them all away.
  return os::SizeOf(path).value_or(0);
}

std::string CommaStr(std::int64_t value) {
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string reversed;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) reversed += ',';
    reversed += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (value < 0) reversed += '-';
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string DataSizeText(std::int64_t bytes) {
  constexpr std::int64_t MiB = std::int64_t{1} << 20;
  if (bytes < MiB) return Say({"{1} バイト", "{1} bytes"}, {CommaStr(bytes)});
  return CommaStr((bytes + MiB / 2) / MiB) + " MB";
}

bool HasFreeSpace(const std::string& folder, std::int64_t needed) {
  return HasFreeSpace(os::RealSystem(), folder, needed);
}

bool HasFreeSpace(const os::TSystem& system, const std::string& folder, std::int64_t needed, os::TFailure* why) {
  const os::TFreeSpace space = system.FreeSpace(folder);
  if (why) *why = space.Why;
  return !space.Why && needed <= space.Bytes;
}

TPasteFile MakePasteFile(const std::string& path) {
  TPasteFile entry;
  entry.Path = path;
  const std::string fileName = FileNamePart(path);
  entry.Ext = ExtensionOf(fileName);
  entry.Name = fileName.substr(0, fileName.size() - entry.Ext.size());
  entry.Folder = ShownFolderPart(path);
  entry.Size = FileSizeOf(path);
  return entry;
}

}  // namespace tavrin
