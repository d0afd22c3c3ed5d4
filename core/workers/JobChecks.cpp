/*
 * Runs the checks made before a split or a join, asking os::TSystem what kind of thing each path
 * is and how much room a folder has. CheckCutSource and CheckCutFolder give the split's verdicts,
 * CheckPasteFiles the join's. JobCheckMessage turns a verdict into its fixed Japanese text, which
 * does not go through Say.
 */
#include "workers/JobChecks.h"

#include <algorithm>

#include "text/Language.h"

namespace tavrin {

// Ready, NoSource and EmptyList give an empty message.
std::string JobCheckMessage(TJobCheck check) {
  switch (check) {
    case TJobCheck::SourceMissing: return "指定したファイルが見つかりません。";
    case TJobCheck::FolderNotReady: return "指定したフォルダの準備ができていません。";
    case TJobCheck::NoSpace: return "ディスク容量が足りません。";
    case TJobCheck::PasteFileMissing: return "結合しようとしているファイルで、存在しないファイルがあります。";
    case TJobCheck::PasteFileNotAFile:
      return "結合しようとしているファイルで、通常のファイルではないもの（デバイス、FIFO またはソケット）があります。";
    case TJobCheck::Ready:
    case TJobCheck::NoSource:
    case TJobCheck::EmptyList: break;
  }
  return {};
}

std::string ZeroSizeSourceText() {
  return Say({"ファイルサイズが0バイトなので分割することができません。", "The file is 0 bytes long, so it can't be split."});
}

TJobCheck CheckCutSource(const std::string& source, const os::TSystem& system) {
  if (source.empty()) return TJobCheck::NoSource;
  if (system.KindOf(source) != os::TKind::File) return TJobCheck::SourceMissing;
  return TJobCheck::Ready;
}

// A removable folder skips the free-space test and comes back Ready with the second value true.
// Failing to read the free space counts as NoSpace, and free space equal to the source size is
// enough.
TCutFolderCheck CheckCutFolder(const std::string& folder, std::int64_t sourceSize, const os::TSystem& system) {
  if (system.KindOf(folder) != os::TKind::Folder) return {TJobCheck::FolderNotReady, false};
  if (system.IsRemovable(folder)) return {TJobCheck::Ready, true};
  const os::TFreeSpace space = system.FreeSpace(folder);
  if (space.Why || space.Bytes < sourceSize) return {TJobCheck::NoSpace, false};
  return {TJobCheck::Ready, false};
}

bool IsJoinable(os::TKind kind) { return kind == os::TKind::File; }

// A missing path returns at once. A non-file path is only remembered, so {not a file, missing}
// gives PasteFileMissing.
TJobCheck CheckPasteFiles(const std::vector<std::string>& paths, const os::TSystem& system) {
  if (paths.empty()) return TJobCheck::EmptyList;
  TJobCheck result = TJobCheck::Ready;
  for (const std::string& path : paths) {
    const os::TKind kind = system.KindOf(path);
    if (kind == os::TKind::Other) result = TJobCheck::PasteFileNotAFile;
    if (!IsJoinable(kind) && kind != os::TKind::Other) return TJobCheck::PasteFileMissing;
  }
  return result;
}

}  // namespace tavrin
