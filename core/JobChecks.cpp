/*
 * Answers the checks made before a split or a join starts. Every question about the disk goes
 * through a TJobQuestions bundle of callbacks, so a test can supply its own answers;
 * SystemQuestions binds them to the real system. JobCheckMessage turns a failed check into the
 * text shown to the user.
 */
#include "JobChecks.h"

#include <algorithm>

#include "MyData.h"

namespace tavrin {

// Ready, NoSource and EmptyList have no text, so they yield an empty string.
std::string JobCheckMessage(TJobCheck check) {
  switch (check) {
    case TJobCheck::SourceMissing: return "指定したファイルが見つかりません。";
    case TJobCheck::FolderNotReady: return "指定したフォルダの準備ができていません。";
    case TJobCheck::NoSpace: return "ディスク容量が足りません。";
    case TJobCheck::PasteFileMissing: return "結合しようとしているファイルで、存在しないファイルがあります。";
    case TJobCheck::Ready:
    case TJobCheck::NoSource:
    case TJobCheck::EmptyList: break;
  }
  return {};
}

TJobQuestions SystemQuestions() {
  TJobQuestions ask;
  ask.KindOf = [](const std::string& path) { return os::KindOf(path); };
  ask.IsRemovable = [](const std::string& folder) { return os::IsRemovable(folder); };
  ask.HasFreeSpace = [](const std::string& folder, std::int64_t needed) { return HasFreeSpace(folder, needed); };
  return ask;
}

TJobCheck CheckCutSource(const std::string& source, const TJobQuestions& ask) {
  if (source.empty()) return TJobCheck::NoSource;
  if (ask.KindOf(source) != os::TKind::File) return TJobCheck::SourceMissing;
  return TJobCheck::Ready;
}

TCutFolderCheck CheckCutFolder(const std::string& folder, std::int64_t sourceSize, const TJobQuestions& ask) {
  if (ask.KindOf(folder) != os::TKind::Folder) return {TJobCheck::FolderNotReady, false};
  // A removable folder counts as ready without asking about free space, and the second field
  // reports that it was removable. A folder that is not a folder fails before either question is
  // asked.
  if (ask.IsRemovable(folder)) return {TJobCheck::Ready, true};
  if (!ask.HasFreeSpace(folder, sourceSize)) return {TJobCheck::NoSpace, false};
  return {TJobCheck::Ready, false};
}

bool IsJoinable(os::TKind kind) { return kind == os::TKind::File; }

TJobCheck CheckPasteFiles(const std::vector<std::string>& paths, const TJobQuestions& ask) {
  if (paths.empty()) return TJobCheck::EmptyList;
  // One path that is not a regular file (missing, a folder, a device) fails the whole list.
  const bool allJoinable = std::all_of(paths.begin(), paths.end(),
                                       [&](const std::string& path) { return IsJoinable(ask.KindOf(path)); });
  return allJoinable ? TJobCheck::Ready : TJobCheck::PasteFileMissing;
}

}  // namespace tavrin
