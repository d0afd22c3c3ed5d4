// The join worker: writes the sources one after another into a new file
// without a name, then gives it the target's name in one step.
//
// What a run leaves on disk: the target is touched only by the last step,
// which replaces it whole or not at all; the unnamed file vanishes on every
// other path, a kill included.

#include "MyThread.h"

#include "HiddenView.h"
#include "MyData.h"
#include "PathScan.h"
#include "platform/Os.h"

#include <cerrno>

namespace tavrin {

namespace {

const char* const JoiningText = " を結合しています。";
const char* const SavingText = " に保存しています。";
// The folder comes from TMPDIR here (else /tmp), so that is the variable to check.
const char* const NoTempFolderText =
    "一時ファイル作成フォルダを確認できませんでした。\n"
    "環境変数に'TMPDIR'が存在していることを確認してください。";
const char* const TempNotWritableText = "一時ファイル作成フォルダ（環境変数 TMPDIR）にファイルを作成できませんでした。";
const char* const CantReplaceText = "ファイルを置き換えられませんでした。";

}  // namespace

TPasteThread::TPasteThread(IWindowThread& window) : TThread(window) { FreeOnTerminate = true; }

// The progress line goes out without waiting for the window (Progress.h).
void TPasteThread::UpdateMessage(TProgressMeter& progress) { progress.Say(FMessage); }

void TPasteThread::ShowError() {
  THiddenView hidden(*FDialog);
  FDialog->MessageBox(FMessage, "エラー", MB_ICONERROR | MB_OK);
}

// Where the joined data is written: the temporary folder when it shares the
// target's file system (the file is then only renamed), else the target's own
// folder, so the data is written once and never has to fit in a RAM-backed
// /tmp. Empty when there is no temporary folder (the user has been told).
TPasteThread::TWhere TPasteThread::TemporaryFolder(const std::string& target) {
  const auto temp = os::TempFolder();
  if (!temp) {
    FMessage = NoTempFolderText;
    Synchronize([this] { ShowError(); });
    return {};
  }
  std::string targetFolder = FolderPart(target);
  if (targetFolder.empty()) targetFolder = ".";
  if (os::SameFileSystem(*temp, targetFolder)) return {*temp, true};
  return {targetFolder, false};
}

void TPasteThread::Execute() {
  FSucceeded = false;
  // Through a link, the file it names gets the data and the link stays.
  const std::string target = os::FollowLink(FTargetFile);
  const os::TKind kind = os::KindOf(target);
  if (kind == os::TKind::Folder) throw os::TFileError(CantReplaceText, target, EISDIR);
  if (kind == os::TKind::Other) throw os::TFileError(std::string(CantReplaceText) + "\n" + target + ": " + os::NotAFileReason);
  // A file the user may not write is left alone, although its folder would
  // allow the replace.
  if (kind == os::TKind::File && !os::IsWritable(target)) throw os::TFileError(CantReplaceText, target, EACCES);

  const TWhere where = TemporaryFolder(target);
  if (where.Folder.empty()) return;
  os::TNewFile joined;
  try {
    joined = os::TNewFile::Create(where.Folder, target);
  } catch (const os::TFileError& e) {
    // Say which folder it was: the temporary folder comes from TMPDIR.
    if (!where.InTempFolder) throw;
    throw os::TFileError(std::string(TempNotWritableText) + "\n" + e.Path() + ": " + e.Reason());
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
    const std::int64_t size = source.Size();
    os::CopyData(source, joined, size, buffer, way,
                 [&progress](std::int64_t bytes) { progress.Add(bytes); });
    if (Terminated()) return;
  }
  // Shown at once: replacing an existing target waits for the disk.
  FMessage = FileNamePart(FTargetFile) + SavingText;
  UpdateMessage(progress);
  progress.Flush();
  joined.PublishAsTarget(target, kind == os::TKind::File);
  FSucceeded = true;
}

}  // namespace tavrin
