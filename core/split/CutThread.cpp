// The split worker: cuts the source into consecutive pieces, one after another.
//
// What a run leaves on disk: every piece it finished stays and is listed in
// FPieces. Each piece is written without a name and gets it only when whole,
// so a stop, a No, a failure or a kill leaves the current piece absent. An
// existing piece the user agreed to replace keeps its old bytes until the new
// one is whole, unless only its room lets the new one fit: then it is removed
// first, as the user's Yes allowed. The source is never written: a piece name
// that leads to it, through a link or otherwise, is refused.

#include "split/CutThread.h"

#include "hashing/HashedCopy.h"
#include "sets/MyData.h"
#include "split/LeftoverPieces.h"
#include "split/OwnSet.h"
#include "split/PiecePlan.h"
#include "text/PathScan.h"
#include "workers/HiddenView.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tavrin {

namespace {

const TText SavingText{"{1} を保存しています。", "Saving {1}"};
// How far the data of a piece on a removable disk may run ahead of the disk.
// A USB stick writing 10 MB/s takes about 0.4 s for it: that is the longest a
// stop or the last piece's sync waits for the disk.
constexpr std::int64_t WriteBehindStep = std::int64_t{4} << 20;
const TText CantOverwriteText{"上書きできませんでした。", "Could not overwrite the file."};
const TText NoSpaceText{"ディスク容量が足りません。", "Not enough disk space."};
const TText CantCreateText{"ファイルを作成できませんでした。分割先のフォルダの属性や容量を確認してください。",
                           "Could not create the file. Check the destination folder's permissions and free space."};
const TText CantAskFolderText{"分割先のフォルダの空き容量を確認できませんでした。",
                              "Could not find out the free space of the destination folder."};
const TText IsSourceText{"分割するファイルそのものです。", "It is the file being split."};
const TText DiskChangeText{"{1} を保存します。ディスクを入れ替てください。", "{1} is next. Change the disk."};
const TText OverwriteText{"{1}と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。",
                          "{1} exists already. Overwrite it?"};

}  // namespace

TCutThread::TCutThread(IWindowThread& window) : TWorkerThread(window) {}

void TCutThread::AskDiskChange() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(Say(DiskChangeText, {FPieceName}), Say(ConfirmCaption), MB_ICONINFORMATION | MB_OKCANCEL);
}

void TCutThread::AskOverwrite() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(Say(OverwriteText, {FPieceName}), Say(ConfirmCaption), MB_ICONQUESTION | MB_YESALLNO);
}

void TCutThread::AskRemoveOldPieces() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FMessage, Say(ConfirmCaption), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2 | MB_ASKS_OLD_PIECES);
}

int TCutThread::AskOverwriteOf(const std::string& name) {
  FPieceName = name;
  Synchronize([this] { AskOverwrite(); });
  return FAnswer;
}

int TCutThread::AskDiskChangeFor(const std::string& pieceName) {
  FPieceName = pieceName;
  Synchronize([this] { AskDiskChange(); });
  return FAnswer;
}

int TCutThread::AskToRemoveOldPieces(const std::string& question) {
  FMessage = question;
  Synchronize([this] { AskRemoveOldPieces(); });
  return FAnswer;
}

// The overwrite question about a piece or a file of the set, unless
// "すべて上書き" answered it for the rest of the run. False on No.
bool TCutThread::MayOverwrite(const std::string& name) {
  if (FOverwriteAll) return true;
  const int answer = AskOverwriteOf(name);
  if (answer == IDYESTOALL) FOverwriteAll = true;
  return answer != IDNO;
}

// After a whole split: the pieces an earlier split left past the new last
// one are named in one question, and removed on Yes (the user's files: a
// piece that can't be removed is named, and the rest stay).
void TCutThread::OfferToRemoveOldPieces(const std::string& folder) {
  const auto count = static_cast<std::int64_t>(FPieces.size());
  const std::vector<std::string> names =
      LeftoverPieces(System(), folder, FSourceFile, count, FSourceId, FFirstNumber);
  if (names.empty()) return;
  if (AskToRemoveOldPieces(LeftoverPiecesQuestion(names)) != IDYES) return;
  for (const std::string& name : names) {
    try {
      os::RemoveFile(folder + name);
    } catch (const os::TFileError& e) {
      TellError(e.what());
      return;
    }
    FOldPiecesRemoved.push_back(name);
  }
}

// What is under the piece's name in `folder` now. An existing piece is
// replaced only with the user's Yes, and never when it is the source or a
// file the user may not write; `old` then names it.
bool TCutThread::PrepareName(const std::string& folder, const std::string& name, std::optional<TOldPiece>& old) {
  old.reset();
  const std::string piecePath = folder + name;
  switch (System().KindOf(piecePath)) {
    case os::TKind::Missing:
      // A dangling symlink is no place for a piece either.
      if (!os::EntryExists(piecePath)) return true;
      TellError(os::FailureText(CantCreateText, piecePath, os::Failure(os::TReason::Exists)));
      return false;
    case os::TKind::Folder:
      TellError(os::FailureText(CantCreateText, piecePath, os::Failure(os::TReason::Folder)));
      return false;
    case os::TKind::Other:
      TellError(os::FailureText(CantCreateText, piecePath, os::Failure(os::TReason::NotAFile)));
      return false;
    case os::TKind::File:
      break;
  }
  if (!MayOverwrite(name)) return false;
  // The set is being written again; its old checksum files stay until the
  // end of a whole run (OldSetFiles.h).
  FEnd->PieceOverwriteAgreed();
  const auto id = os::IdOf(piecePath);
  if (!id) return true;  // gone meanwhile: nothing to replace
  if (*id == FSourceId) {
    TellError(os::FailureText(CantOverwriteText, piecePath, {os::TReason::Other, Say(IsSourceText)}));
    return false;
  }
  if (const os::TFailure why = os::WriteAccess(piecePath)) {
    TellError(os::FailureText(CantOverwriteText, piecePath, why));
    return false;
  }
  old = TOldPiece{piecePath, FileSizeOf(piecePath)};
  return true;
}

// Whether `needed` bytes fit in the folder now. On a removable disk the folder
// must still be on a removable disk with a medium: a pulled disk leaves its
// mount point on the system disk, which is no place for the pieces (Short;
// the disk-change question comes again), and so does a folder that can't be
// asked. A fixed disk's folder that can't be asked is named with the reason
// (CantAsk).
TRoom TCutThread::RoomFor(const std::string& folder, std::int64_t needed) {
  if (FRemovable && !System().IsRemovable(folder)) return TRoom::Short;
  os::TFailure why;
  if (HasFreeSpace(System(), folder, needed, &why)) return TRoom::Fits;
  if (!why || FRemovable) return TRoom::Short;
  TellError(os::FailureText(CantAskFolderText, FDestFolder, why));
  return TRoom::CantAsk;
}

// One free-space question per piece while there is room. When there isn't,
// a fixed disk gets the error and a removable one the disk-change question
// (asked again after each OK, of the new disk, whose file of the piece's name
// is asked about as on the first); after the error or a Cancel
// the split goes on only if room has been made meanwhile.
bool TCutThread::WaitForSpace(const std::string& folder, const std::string& name, std::int64_t count,
                              std::optional<TOldPiece>& old) {
  bool removeOld = false;
  const auto roomNow = [&] {
    removeOld = false;
    TRoom room = RoomFor(folder, count);
    if (room == TRoom::Short && old) {
      // The old piece's room counts: the user agreed to give it up.
      room = RoomFor(folder, count - old->Size);
      removeOld = room == TRoom::Fits;
    }
    return room;
  };
  TRoom room = roomNow();
  while (room == TRoom::Short) {
    if (FRemovable) {
      if (AskDiskChangeFor(name) != IDCANCEL) {
        // Another disk: the old piece is not on it, but a file of the piece's
        // name there gets the same questions as on the first disk.
        if (!PrepareName(folder, name, old)) return false;
        FFirstPieceOnDisk = FPieces.size();
        room = roomNow();
        continue;
      }
    } else {
      TellError(Say(NoSpaceText));
    }
    room = roomNow();
    break;
  }
  if (room != TRoom::Fits) return false;
  if (removeOld) {
    try {
      os::RemoveFile(old->Path);
    } catch (const os::TFileError& e) {
      TellError(os::FailureText(CantOverwriteText, e.Path(), e.Why()));
      return false;
    }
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
    piece = System().CreateFile(folder, piecePath);
  } catch (const os::TFileError& e) {
    TellError(os::FailureText(CantCreateText, piecePath, e.Why()));
    return false;
  }
  // Every block counts and may end the piece (Abort); on a removable disk
  // the piece is written out as it grows, a step behind the copy.
  const os::TCopied counted = CopyProgress(progress);
  std::int64_t written = 0;
  std::int64_t behind = 0;
  const auto added = [&](std::int64_t bytes) {
    counted(bytes);
    written += bytes;
    if (FRemovable && written - behind >= WriteBehindStep) {
      System().WriteBehind(piece, behind, written);
      behind = written;
    }
  };
  if (FStage) {
    const auto index = static_cast<std::int64_t>(FPieces.size());
    if (way == os::TCopyWay::Kernel && CloneHashed(source, piece, count, *FStage, index, FClone)) {
      added(count);
    } else {
      CopyHashed(source, &piece, count, *FStage, index, added, &way);
      FStage->EndPart(index);
    }
    // Hashed before the sync: a removable disk may change after it.
    if (FRemovable) FStage->WaitPart(index);
  } else {
    if (!FBuffer) FBuffer = std::make_unique<os::TCopyBuffer>();
    os::CopyData(source, piece, count, *FBuffer, way, added);
  }
  // On a removable disk, which may be pulled right after the disk-change
  // question or the end, each piece is on the disk before the next step; the
  // window shows this piece while the disk catches up.
  if (FRemovable) progress.Flush();
  try {
    // A piece the user agreed to replace is replaced in one step.
    piece.Publish(piecePath, os::TPublish::New, FRemovable);
  } catch (const os::TFileError& e) {
    TellError(os::FailureText(CantCreateText, e.Path(), e.Why()));
    return false;
  }
  return true;
}

// The end's questions and boxes are the worker's: the overwrite question
// shares the run's "すべて上書き", and the room check is the pieces' own.
TSplitEndCalls TCutThread::EndCalls() {
  TSplitEndCalls calls;
  calls.MayOverwrite = [this](const std::string& name) { return MayOverwrite(name); };
  calls.TellError = [this](const std::string& text) { TellError(text); };
  calls.Room = [this](const std::string& folder, std::int64_t needed) { return RoomFor(folder, needed); };
  calls.Stopped = [this] { return Terminated(); };
  calls.Progress = [this](const std::string& line, std::int64_t total) {
    TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
    UpdateMessage(progress, line);
    return progress;
  };
  return calls;
}

void TCutThread::Execute() {
  FSucceeded = false;
  FPieces.clear();
  FFirstPieceOnDisk = 0;
  FOldPiecesRemoved.clear();
  FOutcome = {};
  FOverwriteAll = false;
  // Pieces of no bytes would never reach the end of the source.
  if (FPieceSize < 1) throw std::invalid_argument("piece size below 1 byte: " + std::to_string(FPieceSize));
  const std::string folder = WithTrailingSeparator(FDestFolder);
  // Refused before anything is read or written.
  if (SplitsOverItsOwnSet(FSourceFile, folder)) {
    TellError(OverItsOwnSetText(FSourceFile, FFirstNumber));
    return;
  }

  // Opened once and read strictly forward; its size and identity are taken now.
  os::TReadFile source = os::TReadFile::Open(FSourceFile);
  const std::int64_t size = source.Size();
  FSourceId = source.Id();
  os::TCopyWay way = FCopyWay;
  TProgressMeter progress(Window(), FDialog, size, FProgressInterval);
  FStage.reset();  // a failed run's, which may still hand bytes to its end's recovery stage
  FClone = {};
  FEnd.emplace(TSplitRun{.SourceFile = FSourceFile,
                         .SourceId = FSourceId,
                         .Size = size,
                         .PieceSize = FPieceSize,
                         .FirstNumber = FFirstNumber,
                         .MailLimit = FMailLimit,
                         .Folder = folder,
                         .Removable = FRemovable,
                         .Recovery = FRecovery},
               System(), EndCalls());
  // The recovery stage, where it runs during the copy, reads the pieces
  // back through the checksum stage: without checksums the stage runs for
  // it alone, with no sums of its own.
  if (IPartBytesSink* const recovery = FEnd->RecoveryDuringCopy(); FChecksums || recovery) {
    TChecksumOptions options = FChecksumOptions;
    options.Sink = recovery;
    // Pieces enough to fill the recovery stage's lanes: large pieces get
    // more than the default window, never more than the read-back window.
    if (recovery) {
      const std::int64_t lanesWorth = FPieceSize > options.ReadBackWindow
                                          ? options.ReadBackWindow
                                          : FPieceSize * static_cast<std::int64_t>(recovery->Lanes());
      options.SinkWindow = std::min(std::max(options.SinkWindow, lanesWorth), options.ReadBackWindow);
    }
    options.Sha256 = options.Sha256 && FChecksums;
    options.Crc32 = options.Crc32 && FChecksums;
    FStage = std::make_unique<TChecksumPipeline>(options);
  }

  std::int64_t position = 0;
  for (std::int64_t index = 0; position < size && !Terminated(); ++index) {
    const std::string name = PieceName(FSourceFile, index, FFirstNumber);
    const std::string piecePath = folder + name;
    UpdateMessage(progress, Say(SavingText, {name}));

    const std::int64_t count = std::min(FPieceSize, size - position);
    std::optional<TOldPiece> old;
    if (!PrepareName(folder, name, old)) break;
    if (!WaitForSpace(folder, name, count, old)) break;
    try {
      if (!WritePiece(source, folder, piecePath, count, way, progress)) break;
    } catch (const TStopRequested&) {
      break;  // Abort: the piece in hand had no name yet and is gone
    }
    position += count;
    FPieces.push_back(name);
  }
  progress.Flush();
  FSucceeded = position == size;
  // Only a whole set gets checksum files: the pieces of a stopped run stay,
  // but they are no set.
  std::optional<TChecksums> sums;
  if (FStage) {
    if (FSucceeded && !FPieces.empty()) {
      TChecksums all = FStage->Finish();
      if (FChecksums) sums = std::move(all);
    }
    FStage.reset();
  }
  // A stopped run has no end: the old checksum files stay as they are, and
  // call the mix of old and new pieces damaged.
  if (FSucceeded) FOutcome = FEnd->Finish(FPieces, sums);
  FEnd.reset();
  // A stop in the recovery stage ends the run there: its pieces are whole,
  // and nothing more is asked.
  if (FSucceeded && !Terminated()) OfferToRemoveOldPieces(folder);
}

}  // namespace tavrin
