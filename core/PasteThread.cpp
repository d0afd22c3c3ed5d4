// The join worker: writes the sources one after another into a new file
// without a name, then puts it in the target's place (Replace.h).
//
// What a run leaves on disk: the target is touched only by the last step;
// the unnamed file vanishes on every other path, a kill included.

#include "PasteThread.h"

#include "MyData.h"
#include "PathScan.h"
#include "platform/Replace.h"

namespace tavrin {

namespace {

const char* const JoiningText = " を結合しています。";
const char* const SavingText = " に保存しています。";
// The folder comes from TMPDIR here (else /tmp), so that is the variable to check.
const char* const NoTempFolderText =
    "一時ファイル作成フォルダを確認できませんでした。\n"
    "環境変数に'TMPDIR'が存在していることを確認してください。";
const char* const TempNotWritableText = "一時ファイル作成フォルダ（環境変数 TMPDIR）にファイルを作成できませんでした。";

}  // namespace

TPasteThread::TPasteThread(IWindowThread& window) : TWorkerThread(window) {}

// Where the joined data is written: the temporary folder when it shares the
// target's file system (the file is then only renamed), else the target's own
// folder, so the data is written once and never has to fit in a RAM-backed
// /tmp. Empty when there is no temporary folder (the user has been told).
TPasteThread::TWhere TPasteThread::TemporaryFolder(const std::string& target) {
  const auto temp = os::TempFolder();
  if (!temp) {
    ShowErrorText(NoTempFolderText);
    return {};
  }
  std::string targetFolder = FolderPart(target);
  if (targetFolder.empty()) targetFolder.assign(1, '.');
  if (os::SameFileSystem(*temp, targetFolder)) return {*temp, true};
  return {targetFolder, false};
}

void TPasteThread::Execute() {
  FSucceeded = false;
  const TWhere where = TemporaryFolder(os::FollowLink(FTargetFile));
  if (where.Folder.empty()) return;
  std::optional<os::TReplaceFile> joined;
  try {
    joined.emplace(os::TReplaceFile::Begin(FTargetFile, System(), where.Folder));
  } catch (const os::TFileError& e) {
    // Say which folder it was: the temporary folder comes from TMPDIR.
    if (!where.InTempFolder || e.Path() != where.Folder) throw;
    throw os::TFileError(TempNotWritableText, e);
  }

  std::int64_t total = 0;
  for (const std::string& path : FFiles) total += FileSizeOf(path);
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  os::TCopyBuffer buffer;
  os::TCopyWay way = FCopyWay;
  for (const std::string& path : FFiles) {
    FMessage = FileNamePart(path) + JoiningText;
    UpdateMessage(progress);
    os::TReadFile source = os::TReadFile::Open(path);
    os::CopyWhole(source, joined->Data(), buffer, way, [&progress](std::int64_t bytes) { progress.Add(bytes); });
    if (Terminated()) return;
  }
  // Shown at once: replacing an existing target waits for the disk.
  FMessage = FileNamePart(FTargetFile) + SavingText;
  UpdateMessage(progress);
  progress.Flush();
  joined->Commit();
  FSucceeded = true;
}

}  // namespace tavrin
