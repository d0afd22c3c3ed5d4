// The split worker: cuts the source into consecutive pieces, one after another.
//
// What a run leaves on disk: every piece it finished stays and is listed in
// FPieces. Each piece is written without a name and gets it only when whole,
// so a stop, a No, a failure or a kill leaves the current piece absent (an
// existing piece of that name keeps its old bytes). The source is never
// written: a piece name that leads to it, through a link or otherwise, is
// refused, and an existing piece is replaced by a new file, never written
// through.

#include "MyThread.h"

#include "HiddenView.h"
#include "MyData.h"
#include "PathScan.h"
#include "PiecePlan.h"
#include "platform/Os.h"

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

// The progress line goes out without waiting for the window (Progress.h).
void TCutThread::UpdateMessage(TProgressMeter& progress) { progress.Say(FMessage); }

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

bool TCutThread::ShowErrorText(const std::string& text) {
  FMessage = text;
  Synchronize([this] { ShowError(); });
  return false;
}

// What is under the piece's name now. An existing piece is replaced only with
// the user's Yes, and never when it is the source or a file the user may not
// write. `freed` gets the bytes its replacement gives back.
bool TCutThread::PrepareName(const std::string& piecePath, std::int64_t& freed) {
  freed = 0;
  switch (os::KindOf(piecePath)) {
    case os::TKind::Missing:
      // A dangling symlink is no place for a piece either.
      if (os::EntryExists(piecePath)) return ShowErrorText(os::FailureText(CantCreateText, piecePath, EEXIST));
      return true;
    case os::TKind::Folder:
      return ShowErrorText(os::FailureText(CantCreateText, piecePath, EISDIR));
    case os::TKind::Other:
      return ShowErrorText(std::string(CantCreateText) + "\n" + piecePath + ": " + os::NotAFileReason);
    case os::TKind::File:
      break;
  }
  Synchronize([this] { AskOverwrite(); });
  if (FAnswer == IDNO) return false;
  const auto id = os::IdOf(piecePath);
  if (!id || *id == FSourceId || !os::IsWritable(piecePath)) return ShowErrorText(CantOverwriteText);
  freed = FileSizeOf(piecePath);
  return true;
}

// One free-space question per piece while there is room. When there isn't,
// a fixed disk gets the error and a removable one the disk-change question
// (asked again after each OK, of the new disk); after the error or a Cancel
// the split goes on only if room has been made meanwhile.
bool TCutThread::WaitForSpace(const std::string& folder, std::int64_t count, std::int64_t freed) {
  const auto hasFreeSpace = FHasFreeSpace ? FHasFreeSpace : HasFreeSpace;
  while (!hasFreeSpace(folder, count - freed)) {
    if (FRemovable) {
      Synchronize([this] { AskDiskChange(); });
      if (FAnswer != IDCANCEL) {
        freed = 0;  // another disk: the old piece is not on it
        continue;
      }
    } else {
      ShowErrorText(NoSpaceText);
    }
    return hasFreeSpace(folder, count - freed);
  }
  return true;
}

// Copies the next `count` bytes of the source into a new piece at `piecePath`.
// False after telling the user that the piece can't be made; a failure of the
// copy itself is thrown.
bool TCutThread::WritePiece(os::TReadFile& source, const std::string& folder, const std::string& piecePath,
                            std::int64_t count, os::TCopyWay& way, TProgressMeter& progress) {
  os::TNewFile piece;
  try {
    piece = os::TNewFile::Create(folder, piecePath);
  } catch (const os::TFileError& e) {
    return ShowErrorText(std::string(CantCreateText) + "\n" + piecePath + ": " + e.Reason());
  }
  if (!FBuffer) FBuffer = std::make_unique<os::TCopyBuffer>();
  os::CopyData(source, piece, count, *FBuffer, way,
               [&progress](std::int64_t bytes) { progress.Add(bytes); });
  // On a removable disk, which may be pulled right after the disk-change
  // question or the end, each piece is on the disk before the next step; the
  // window shows this piece while the disk catches up.
  if (FRemovable) progress.Flush();
  try {
    // A piece the user agreed to replace is replaced in one step.
    piece.Publish(piecePath, os::TPublish::New, FRemovable);
  } catch (const os::TFileError& e) {
    return ShowErrorText(std::string(CantCreateText) + "\n" + e.Path() + ": " + e.Reason());
  }
  return true;
}

void TCutThread::Execute() {
  FSucceeded = false;
  FPieces.clear();
  // Pieces of no bytes would never reach the end of the source.
  if (FPieceSize < 1) throw std::invalid_argument("piece size below 1 byte: " + std::to_string(FPieceSize));
  const std::string folder = WithTrailingSeparator(FDestFolder);

  // Opened once and read strictly forward; its size and identity are taken now.
  os::TReadFile source = os::TReadFile::Open(FSourceFile);
  const std::int64_t size = source.Size();
  FSourceId = source.Id();
  os::TCopyWay way = FCopyWay;
  TProgressMeter progress(Window(), FDialog, size, FProgressInterval);

  std::int64_t position = 0;
  for (std::int64_t index = 0; position < size && !Terminated(); ++index) {
    FPieceName = PieceName(FSourceFile, index);
    const std::string piecePath = folder + FPieceName;
    FMessage = FPieceName + SavingText;
    UpdateMessage(progress);

    const std::int64_t count = std::min(FPieceSize, size - position);
    std::int64_t freed = 0;
    if (!PrepareName(piecePath, freed)) break;
    if (!WaitForSpace(folder, count, freed)) break;
    if (!WritePiece(source, folder, piecePath, count, way, progress)) break;
    position += count;
    FPieces.push_back(FPieceName);
  }
  progress.Flush();
  FSucceeded = position == size;
}

}  // namespace tavrin
