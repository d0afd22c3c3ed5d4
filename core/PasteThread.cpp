// The join worker: writes the sources one after another into a new temporary
// file, then puts that file in the target's place in one step.
//
// What a run leaves on disk: the target is touched only by the last step,
// which replaces it whole (FileIo.h, ReplaceFile) or not at all; the
// temporary file is removed on every path, also after a failure.

#include "MyThread.h"

#include "CopyData.h"
#include "FileIo.h"
#include "HiddenView.h"
#include "MyData.h"
#include "Os.h"
#include "PathScan.h"

#include <cerrno>

namespace tavrin {

namespace {

const char* const JoiningText = " を結合しています。";
const char* const SavingText = " に保存しています。";
// The folder comes from TMPDIR here (else /tmp), so that is the variable to check.
const char* const NoTempFolderText =
    "一時ファイル作成フォルダを確認できませんでした。\n"
    "環境変数に'TMPDIR'が存在していることを確認してください。";

}  // namespace

TPasteThread::TPasteThread(IWindowThread& window) : TThread(window) { FreeOnTerminate = true; }

void TPasteThread::UpdateMessage() { FDialog->SetMessage(FMessage); }

void TPasteThread::ShowError() {
  THiddenView hidden(*FDialog);
  FDialog->MessageBox(FMessage, "エラー", MB_ICONERROR | MB_OK);
}

void TPasteThread::Execute() {
  FSucceeded = false;
  const auto folder = os::TempFolder();
  if (!folder) {
    FMessage = NoTempFolderText;
    Synchronize([this] { ShowError(); });
    return;
  }
  const std::string tempPath = MakeTempFileName(*folder);
  if (tempPath.empty()) return;
  fileio::TRemoveOnExit removeTemp(tempPath);

  fileio::TFile temp = fileio::OpenExistingForWrite(tempPath);
  if (!temp.IsOpen()) {
    throw fileio::TFileError(fileio::FailureText("一時ファイルを開けませんでした。", tempPath, errno));
  }
  fileio::TCopyBuffer buffer;
  for (const std::string& path : FFiles) {
    FMessage = FileNamePart(path) + JoiningText;
    Synchronize([this] { UpdateMessage(); });

    fileio::TFile source = fileio::OpenForRead(path);
    if (!source.IsOpen()) {
      throw fileio::TFileError(fileio::FailureText("ファイルを開けませんでした。", path, errno));
    }
    fileio::CopyData(source, temp, fileio::SizeOf(source), buffer);
    source.Close();
    if (Terminated()) break;
  }
  temp.Close();
  if (Terminated()) return;

  FMessage = FileNamePart(FTargetFile) + SavingText;
  Synchronize([this] { UpdateMessage(); });
  const fileio::TReplaceResult replaced = fileio::ReplaceFile(tempPath, FTargetFile, buffer);
  if (replaced.SourceConsumed) removeTemp.Keep();
  if (!replaced.Error.empty()) throw fileio::TFileError(replaced.Error);
  FSucceeded = true;
}

}  // namespace tavrin
