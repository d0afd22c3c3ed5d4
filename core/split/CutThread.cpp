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

#include "split/BatchText.h"
#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/HashedCopy.h"
#include "workers/HiddenView.h"
#include "split/LeftoverPieces.h"
#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "platform/SmallFiles.h"
#include "split/PiecePlan.h"
#include "recovery/RecoveryFiles.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tavrin {

namespace {

const char* const SavingText = " を保存しています。";
// How far the data of a piece on a removable disk may run ahead of the disk.
// A USB stick writing 10 MB/s takes about 0.4 s for it: that is the longest a
// stop or the last piece's sync waits for the disk.
constexpr std::int64_t WriteBehindStep = std::int64_t{4} << 20;
const char* const CantOverwriteText = "上書きできませんでした。";
const char* const NoSpaceText = "ディスク容量が足りません。";
const char* const CantCreateText = "ファイルを作成できませんでした。分割先のフォルダの属性や容量を確認してください。";
const char* const CantAskFolderText = "分割先のフォルダの空き容量を確認できませんでした。";
const char* const IsSourceText = "分割するファイルそのものです。";
const char* const DiskChangeText = " を保存します。ディスクを入れ替てください。";
const char* const OverwriteText = "と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。";
const char* const ChecksumFileText = "チェックサムファイル";
const char* const RecoveryFileText = "修復用ファイル";
const char* const RecoveryStageText = "修復用ファイルを作成しています。";
const char* const CantMakeRecoveryText = "修復用ファイルを作成できませんでした。";
const char* const RecoveryTooManyText =
    "分割したファイルの数が多すぎるため、修復用ファイルを作成しませんでした（PAR2 で扱えるのは 32,768 "
    "スライスまでです）。分割したファイルはそのまま残っています。";
const char* const RecoverySourceChangedText =
    "分割するファイルが分割の途中で変更されたため、修復用ファイルを作成しませんでした。分割したファイルはそのまま残っています。";
const char* const ChecksumIsSourceText =
    "」は分割したファイルと同じ名前のため、作成しませんでした。分割したファイルはそのまま残っています。";

}  // namespace

TCutThread::TCutThread(IWindowThread& window) : TWorkerThread(window) {}

void TCutThread::AskDiskChange() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FPieceName + DiskChangeText, "確認", MB_ICONINFORMATION | MB_OKCANCEL);
}

void TCutThread::AskOverwrite() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FPieceName + OverwriteText, "確認", MB_ICONQUESTION | MB_YESALLNO);
}

// The overwrite question, unless "すべて上書き" answered it for the rest of
// the run. False on No.
bool TCutThread::MayOverwrite() {
  if (FOverwriteAll) return true;
  Synchronize([this] { AskOverwrite(); });
  if (FAnswer == IDYESTOALL) FOverwriteAll = true;
  return FAnswer != IDNO;
}

void TCutThread::AskRemoveOldPieces() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FMessage, "確認", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2 | MB_ASKS_OLD_PIECES);
}

// After a whole split: the pieces an earlier split left past the new last
// one are named in one question, and removed on Yes (the user's files: a
// piece that can't be removed is named, and the rest stay).
void TCutThread::OfferToRemoveOldPieces(const std::string& folder) {
  const auto count = static_cast<std::int64_t>(FPieces.size());
  const std::vector<std::string> names = LeftoverPieces(System(), folder, FSourceFile, count, FSourceId);
  if (names.empty()) return;
  FMessage = LeftoverPiecesQuestion(names);
  Synchronize([this] { AskRemoveOldPieces(); });
  if (FAnswer != IDYES) return;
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

// What is under the piece's name now. An existing piece is replaced only with
// the user's Yes, and never when it is the source or a file the user may not
// write; `old` then names it.
bool TCutThread::PrepareName(const std::string& piecePath, std::optional<TOldPiece>& old) {
  old.reset();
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
  if (!MayOverwrite()) return false;
  // The set is being written again; its old checksum files stay until the
  // end of a whole run (OldSetFiles.h).
  FOldSetFiles.PieceOverwriteAgreed();
  const auto id = os::IdOf(piecePath);
  if (!id) return true;  // gone meanwhile: nothing to replace
  if (*id == FSourceId) {
    TellError(os::FailureText(CantOverwriteText, piecePath, {os::TReason::Other, IsSourceText}));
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
// mount point on the system disk, which is no place for the pieces (no room;
// the disk-change question comes again). A fixed disk's folder that can't be
// asked is named with the reason, and `stop` set.
bool TCutThread::HasRoom(const std::string& folder, std::int64_t needed, bool& stop) {
  if (FRemovable && !System().IsRemovable(folder)) return false;
  const os::TFreeSpace space = System().FreeSpace(folder);
  if (space.Why) {
    if (FRemovable) return false;
    stop = true;
    TellError(os::FailureText(CantAskFolderText, FDestFolder, space.Why));
    return false;
  }
  return space.Bytes >= needed;
}

// One free-space question per piece while there is room. When there isn't,
// a fixed disk gets the error and a removable one the disk-change question
// (asked again after each OK, of the new disk, whose file of the piece's name
// is asked about as on the first); after the error or a Cancel
// the split goes on only if room has been made meanwhile.
bool TCutThread::WaitForSpace(const std::string& folder, const std::string& piecePath, std::int64_t count,
                              std::optional<TOldPiece>& old) {
  bool stop = false;
  bool removeOld = false;
  const auto fits = [&] {
    removeOld = false;
    if (HasRoom(folder, count, stop)) return true;
    if (stop || !old) return false;
    // The old piece's room counts: the user agreed to give it up.
    removeOld = HasRoom(folder, count - old->Size, stop);
    return removeOld;
  };
  bool room = fits();
  while (!room && !stop) {
    if (FRemovable) {
      Synchronize([this] { AskDiskChange(); });
      if (FAnswer != IDCANCEL) {
        // Another disk: the old piece is not on it, but a file of the piece's
        // name there gets the same questions as on the first disk.
        if (!PrepareName(piecePath, old)) return false;
        FFirstPieceOnDisk = FPieces.size();
        room = fits();
        continue;
      }
    } else {
      TellError(NoSpaceText);
    }
    room = fits();
    break;
  }
  if (!room || stop) return false;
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

// One checksum file, through the overwrite question as a piece unless the
// pieces' Yes covers the old one; a failure is told and the split's end goes
// on. True when it was written.
bool TCutThread::WriteChecksumFile(const std::string& path, const std::string& text) {
  const std::string name = FileNamePart(path);
  if (os::IdOf(path) == FSourceId) {
    TellError(ChecksumFileText + ("「" + path) + ChecksumIsSourceText);
    return false;
  }
  if (System().KindOf(path) == os::TKind::File && !FOldSetFiles.CoveredByPiecesYes(path)) {
    FPieceName = name;
    if (!MayOverwrite()) {
      FOldSetFiles.Declined(path);
      return false;
    }
  }
  // On a removable disk, on the disk before the end box says the split is done.
  const std::optional<os::TFileError> error = os::SaveTextFile(path, text, System(), FRemovable);
  if (!error) return true;
  TellError(SaveFailureText(ChecksumFileText, path, *error));
  return false;
}

void TCutThread::WriteChecksumFiles(const std::string& folder, const TChecksums& sums) {
  const TChecksumFileNames names = ChecksumNamesForSource(FSourceFile);
  std::string list;
  for (std::size_t i = 0; i < FPieces.size(); ++i) {
    list += Sha256Line(sums.Parts[i].Sha256, FPieces[i]);
    FPieceSha256.push_back(Sha256Hex(sums.Parts[i].Sha256));  // for the join script
  }
  const std::string crc = BuildCrcFile(FileNamePart(FSourceFile), sums.Size, sums.Crc32);
  for (const auto& [name, text] : {std::pair{names.Sha256, list}, std::pair{names.Crc, crc}}) {
    if (!WriteChecksumFile(folder + name, text)) {
      FChecksumFileMissing = true;
      continue;
    }
    FChecksumFiles.push_back(folder + name);
    FOldSetFiles.Written(folder + name);
  }
}

// Room for one recovery file on the last disk; a box names the file and the
// reason when there is none.
bool TCutThread::RecoveryFileFits(const std::string& folder, const std::string& name, std::int64_t size) {
  bool stop = false;
  if (HasRoom(folder, size, stop)) return true;
  if (!stop) {
    TellError(os::FailureText(CantMakeRecoveryText, folder + name, os::Failure(os::TReason::NoRoom)));
  }
  return false;
}

// The recovery stage after a whole run: STEM.par2 and the recovery files
// beside the pieces, from the source read again. A stop, a failure or no
// room leaves none of them (FRecoveryFailed); the pieces and checksum files
// stay.
void TCutThread::WriteRecoveryFiles(const std::string& folder, std::int64_t size) {
  FRecoveryFailed = true;
  const auto layout = recovery::PlanRecovery(size, FPieceSize, FRecovery);
  if (!layout) return;
  if (!recovery::FitsPar2(*layout)) {
    TellError(RecoveryTooManyText);
    return;
  }
  // STEM.par2 of an older set: replaced when the pieces' Yes covered the
  // old set, else asked about like a piece; never the source itself.
  const std::string stem = ReplaceExtension(FileNamePart(FSourceFile), "");
  const std::string indexPath = folder + recovery::IndexFileName(stem);
  if (os::IdOf(indexPath) == FSourceId) {
    TellError(RecoveryFileText + ("「" + indexPath) + ChecksumIsSourceText);
    return;
  }
  if (System().KindOf(indexPath) == os::TKind::File && !FOldSetFiles.CoveredByPiecesYes(indexPath)) {
    FPieceName = recovery::IndexFileName(stem);
    if (!MayOverwrite()) {
      FOldSetFiles.Declined(indexPath);
      FRecoveryFailed = false;  // the user's choice, not a failure
      return;
    }
  }
  FMessage = RecoveryStageText;
  const std::int64_t passes =
      (layout->RecoverySlices + std::max<std::int64_t>(1, recovery::kRecoveryMemory / layout->SliceSize) - 1) /
      std::max<std::int64_t>(1, recovery::kRecoveryMemory / layout->SliceSize);
  TProgressMeter progress(Window(), FDialog, size * passes, FProgressInterval);
  UpdateMessage(progress);
  try {
    recovery::TRecoveryRequest request;
    request.SourcePath = FSourceFile;
    request.SourceId = FSourceId;
    request.Pieces = FRecoveryPieces;
    request.Layout = *layout;
    request.PieceSize = FPieceSize;
    request.Folder = folder;
    request.Stem = stem;
    request.Durable = FRemovable;
    request.Stopped = [this] { return Terminated(); };
    request.Read = [&progress](std::int64_t bytes) { progress.Add(bytes); };
    request.BeforeFile = [this, &folder](const std::string& name, std::int64_t bytes) {
      return RecoveryFileFits(folder, name, bytes);
    };
    FRecoveryFiles = recovery::WriteRecoveryFiles(request, System()).Files;
    FOldSetFiles.Written(indexPath);
    FRecoveryFailed = false;
  } catch (const recovery::TRecoveryStopped&) {
  } catch (const recovery::TSourceChanged&) {
    TellError(RecoverySourceChangedText);
  } catch (const os::TFileError& e) {
    TellError(os::FailureText(CantMakeRecoveryText, e.Path(), e.Why()));
  }
  progress.Flush();
}

// The checksum files an earlier split left in the destination, as
// OldSetFiles.h treats them.
TOldSetFiles TCutThread::OldChecksumFiles(const std::string& folder) const {
  const TChecksumFileNames names = ChecksumNamesForSource(FSourceFile);
  const std::string stemName = names.Sha256.substr(0, names.Sha256.size() - std::string_view(".sha256").size());
  const std::string firstPiece = folder + PieceName(FSourceFile, 0);
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  const auto rows = static_cast<std::int64_t>(NumberedSet(firstPiece, exists).size());
  const auto namesThisSet = [stemName, rows](const std::string& path) {
    return ChecksumFileNamesSet(path, stemName, rows);
  };
  std::vector<TOldSetFiles::TFile> files{{folder + names.Sha256, namesThisSet}, {folder + names.Crc, namesThisSet}};
  // With recovery files asked for, the old set's index is one of them too.
  if (FRecovery.Kind != recovery::TRecoveryAmount::TKind::None) {
    files.push_back({folder + recovery::IndexFileName(stemName), [stemName](const std::string& path) {
                       // An index holds 20 bytes a slice: at most some 700 KB.
                       const std::optional<std::string> text = os::ReadSmallFile(path, std::int64_t{16} << 20).Text;
                       if (!text) return false;
                       return recovery::Par2FileNamesPiecesOf(
                           {reinterpret_cast<const unsigned char*>(text->data()), text->size()}, stemName);
                     }});
  }
  return TOldSetFiles(std::move(files), FSourceId);
}

void TCutThread::Execute() {
  FSucceeded = false;
  FPieces.clear();
  FChecksumFiles.clear();
  FRecoveryFiles.clear();
  FRecoveryFailed = false;
  FOverwriteAll = false;
  FOldPiecesRemoved.clear();
  FFirstPieceOnDisk = 0;
  FStaleChecksumFiles.clear();
  FChecksumFileMissing = false;
  FPieceSha256.clear();
  // Pieces of no bytes would never reach the end of the source.
  if (FPieceSize < 1) throw std::invalid_argument("piece size below 1 byte: " + std::to_string(FPieceSize));
  const std::string folder = WithTrailingSeparator(FDestFolder);

  // Opened once and read strictly forward; its size and identity are taken now.
  os::TReadFile source = os::TReadFile::Open(FSourceFile);
  const std::int64_t size = source.Size();
  FSourceId = source.Id();
  os::TCopyWay way = FCopyWay;
  TProgressMeter progress(Window(), FDialog, size, FProgressInterval);
  if (FChecksums) FStage = std::make_unique<TChecksumPipeline>(FChecksumOptions);
  FClone = {};
  FOldSetFiles = OldChecksumFiles(folder);
  // The recovery set's file IDs need each piece's first 16 KiB: read now,
  // before the copy, and checked again when the source is read for the
  // recovery data.
  const bool withRecovery = FRecovery.Kind != recovery::TRecoveryAmount::TKind::None && size > 0;
  if (withRecovery) {
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < PieceCount(size, FPieceSize); ++i) names.push_back(PieceName(FSourceFile, i));
    FRecoveryPieces = recovery::PiecesOfSplit(FSourceFile, size, FPieceSize, names);
  }

  std::int64_t position = 0;
  for (std::int64_t index = 0; position < size && !Terminated(); ++index) {
    FPieceName = PieceName(FSourceFile, index);
    const std::string piecePath = folder + FPieceName;
    FMessage = FPieceName + SavingText;
    UpdateMessage(progress);

    const std::int64_t count = std::min(FPieceSize, size - position);
    std::optional<TOldPiece> old;
    if (!PrepareName(piecePath, old)) break;
    if (!WaitForSpace(folder, piecePath, count, old)) break;
    try {
      if (!WritePiece(source, folder, piecePath, count, way, progress)) break;
    } catch (const TStopRequested&) {
      break;  // Abort: the piece in hand had no name yet and is gone
    }
    position += count;
    FPieces.push_back(FPieceName);
  }
  progress.Flush();
  FSucceeded = position == size;
  // Only a whole set gets checksum files: the pieces of a stopped run stay,
  // but they are no set.
  if (FStage) {
    if (FSucceeded && !FPieces.empty()) WriteChecksumFiles(folder, FStage->Finish());
    FStage.reset();
  }
  // Only a whole set gets recovery files.
  if (withRecovery && FSucceeded) WriteRecoveryFiles(folder, size);
  // A stopped run leaves the old checksum files as they are: they call the
  // mix of old and new pieces damaged.
  if (FSucceeded) {
    FStaleChecksumFiles =
        FOldSetFiles.Finish(System(), [this](const os::TFileError& e) { TellError(e.what()); });
    // The old index went with the old set (its Yes covered it): its
    // recovery files would rebuild the new pieces into the old ones.
    const std::string stem = ReplaceExtension(FileNamePart(FSourceFile), "");
    if (withRecovery && FRecoveryFiles.empty() && !os::EntryExists(folder + recovery::IndexFileName(stem))) {
      try {
        recovery::RemoveRecoveryFilesOf(folder, stem, {}, FSourceId);
      } catch (const os::TFileError& e) {
        TellError(e.what());
      }
    }
  }
  if (FSucceeded) OfferToRemoveOldPieces(folder);
}

}  // namespace tavrin
