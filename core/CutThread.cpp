// The split worker: cuts the source into consecutive pieces, one after another.
//
// What a run leaves on disk: every piece it finished stays and is listed in
// FPieces. A stop, a No, a refused delete, too little space or a piece that
// can't be created leave the current piece unwritten. A piece whose copy
// fails (the source can't be read or got shorter, the disk is full) is
// removed again, so no file with a piece's name is ever left half-written.
// The source is never deleted or written, even when a piece's path leads to
// it through a link.

#include "MyThread.h"

#include "CopyData.h"
#include "FileIo.h"
#include "HiddenView.h"
#include "MyData.h"
#include "Os.h"
#include "PathScan.h"
#include "PiecePlan.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavrin {

namespace {

const char* const SavingText = " を保存しています。";
const char* const CantOverwriteText = "上書きできませんでした。";
const char* const NoSpaceText = "ディスク容量が足りません。";
const char* const CantCreateText = "ファイルを作成できませんでした。分割先のフォルダの属性や容量を確認してください。";
const char* const DiskChangeText = " を保存します。ディスクを入れ替てください。";
const char* const OverwriteText = "と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。";

}  // namespace

TCutThread::TCutThread(IWindowThread& window) : TThread(window) { FreeOnTerminate = true; }

void TCutThread::UpdateMessage() { FDialog->SetMessage(FMessage); }

void TCutThread::ShowError() {
  THiddenView hidden(*FDialog);
  FDialog->MessageBox(FMessage, "エラー", MB_ICONERROR | MB_OK);
}

void TCutThread::AskDiskChange() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FPieceName + DiskChangeText, "確認", MB_ICONINFORMATION | MB_OKCANCEL);
}

void TCutThread::AskOverwrite() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FPieceName + OverwriteText, "確認", MB_ICONQUESTION | MB_YESNO);
}

void TCutThread::Execute() {
  FSucceeded = false;
  // Pieces of no bytes would never reach the end of the source.
  if (FPieceSize < 1) throw std::invalid_argument("piece size below 1 byte: " + std::to_string(FPieceSize));
  FDestFolder = WithTrailingSeparator(FDestFolder);
  const auto hasFreeSpace = FHasFreeSpace ? FHasFreeSpace : HasFreeSpace;

  // Open once and read strictly forward; its size and identity are taken now.
  fileio::TFile source = fileio::OpenForRead(FSourceFile);
  if (!source.IsOpen()) {
    throw fileio::TFileError(fileio::FailureText("ファイルを開けませんでした。", FSourceFile, errno));
  }
  const std::int64_t size = fileio::SizeOf(source);
  const os::TFileId sourceId = fileio::IdOf(source);
  std::int64_t position = 0;

  FPieces.clear();
  std::int64_t index = 0;
  std::unique_ptr<fileio::TCopyBuffer> buffer;  // one for all pieces, none for an empty source
  while (position < size) {
    if (Terminated()) break;

    FPieceName = PieceName(FSourceFile, index);
    const std::string piecePath = FDestFolder + FPieceName;
    FMessage = FPieceName + SavingText;
    Synchronize([this] { UpdateMessage(); });

    if (os::KindOf(piecePath) == os::TKind::File) {
      Synchronize([this] { AskOverwrite(); });
      if (FAnswer == IDNO) break;
      // A read-only file, or the source itself under a piece's name, is
      // never deleted.
      if (fileio::IsSameFile(piecePath, sourceId) || !os::IsWritable(piecePath) ||
          !fileio::RemoveFile(piecePath)) {
        FMessage = CantOverwriteText;
        Synchronize([this] { ShowError(); });
        break;
      }
    }

    if (size - position < FPieceSize) FPieceSize = size - position;

    while (!hasFreeSpace(FDestFolder, FPieceSize)) {
      if (!FRemovable) {
        FMessage = NoSpaceText;
        Synchronize([this] { ShowError(); });
        break;
      }
      Synchronize([this] { AskDiskChange(); });
      if (FAnswer == IDCANCEL) break;
    }
    if (!hasFreeSpace(FDestFolder, FPieceSize)) break;

    // The source may have appeared under the piece's name since the test
    // above (a link made meanwhile); creating would truncate it.
    if (fileio::IsSameFile(piecePath, sourceId)) {
      FMessage = CantOverwriteText;
      Synchronize([this] { ShowError(); });
      break;
    }
    fileio::TFile piece = fileio::CreateTruncate(piecePath);
    if (!piece.IsOpen()) {
      FMessage = CantCreateText;
      Synchronize([this] { ShowError(); });
      break;
    }
    fileio::TRemoveOnExit removeUnfinished(piecePath);
    if (!buffer) buffer = std::make_unique<fileio::TCopyBuffer>();
    fileio::CopyData(source, piece, FPieceSize, *buffer);
    piece.Close();
    removeUnfinished.Keep();
    position += FPieceSize;

    FPieces.push_back(FPieceName);
    ++index;
  }

  FSucceeded = position == size;
  source.Close();
}

}  // namespace tavrin
