// The end of a whole split. What it leaves on disk: each checksum file is
// written whole or not at all (os::SaveTextFile); the recovery files all or none
// (RecoveryFiles.h); an old set's file goes only when the pieces' Yes covered
// it (OldSetFiles.h). A failure is told and the end goes on: the pieces are
// whole whatever it meets.

#include "split/SplitEnd.h"

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/Hashes.h"
#include "platform/Failure.h"
#include "platform/Os.h"
#include "platform/SmallFiles.h"
#include "recovery/RecoveryFiles.h"
#include "recovery/RecoveryPass.h"
#include "sets/NumberedSet.h"
#include "split/BatchText.h"
#include "split/OldSetFiles.h"
#include "split/PiecePlan.h"
#include "text/PathScan.h"

#include <algorithm>
#include <utility>

namespace tavrin {

namespace {

const char* const ChecksumFileText = "チェックサムファイル";
const char* const RecoveryFileText = "修復用ファイル";
const char* const RecoveryStageText = "修復用ファイルを作成しています。";
const char* const CantMakeRecoveryText = "修復用ファイルを作成できませんでした。";
const char* const RecoveryTooManyText =
    "分割したファイルの数が多すぎるため、修復用ファイルを作成しませんでした（PAR2 で扱えるのは 32,768 "
    "スライスまでです）。分割したファイルはそのまま残っています。";
const char* const RecoverySourceChangedText =
    "分割するファイルが分割の途中で変更されたため、修復用ファイルを作成しませんでした。分割したファイルはそのまま残っています。";
const char* const NamedAsSourceText =
    "」は分割したファイルと同じ名前のため、作成しませんでした。分割したファイルはそのまま残っています。";

// The files an earlier split of the same source left in the destination,
// each with the test of whether it describes pieces of this set: the
// checksum files, and with recovery files asked for, the index.
TOldSetFiles OldSetOf(const TSplitRun& run, const std::string& stem, bool withIndex, const os::TSystem& system) {
  const TChecksumFileNames names = ChecksumNamesForSource(run.SourceFile);
  const std::string firstPiece = run.Folder + PieceName(run.SourceFile, 0);
  const auto exists = [&system](const std::string& path) { return system.KindOf(path) == os::TKind::File; };
  const auto rows = static_cast<std::int64_t>(NumberedSet(firstPiece, exists).size());
  const auto namesThisSet = [stem, rows](const std::string& path) { return ChecksumFileNamesSet(path, stem, rows); };
  std::vector<TOldSetFiles::TFile> files{{run.Folder + names.Sha256, namesThisSet},
                                         {run.Folder + names.Crc, namesThisSet}};
  if (withIndex) {
    files.push_back({run.Folder + recovery::IndexFileName(stem), [stem](const std::string& path) {
                       // An index holds 20 bytes a slice: at most some 700 KB.
                       const std::optional<std::string> text = os::ReadSmallFile(path, std::int64_t{16} << 20).Text;
                       if (!text) return false;
                       return recovery::Par2FileNamesPiecesOf(
                           {reinterpret_cast<const unsigned char*>(text->data()), text->size()}, stem);
                     }});
  }
  return TOldSetFiles(std::move(files), run.SourceId);
}

}  // namespace

TSplitEnd::TSplitEnd(TSplitRun run, const os::TSystem& system, TSplitEndCalls calls)
    : FRun(std::move(run)), FSystem(system), FCalls(std::move(calls)), FStem(SetStemOf(FRun.SourceFile)) {
  FOldSet = OldSetOf(FRun, FStem, RecoveryAsked(), FSystem);
  if (!MakesRecoveryFiles()) return;
  std::vector<std::string> names;
  for (std::int64_t i = 0; i < PieceCount(FRun.Size, FRun.PieceSize); ++i) names.push_back(PieceName(FRun.SourceFile, i));
  FRecoveryPieces = recovery::PiecesOfSplit(FRun.SourceFile, FRun.Size, FRun.PieceSize, names);
  const auto layout = recovery::PlanRecovery(FRun.Size, FRun.PieceSize, FRun.Recovery);
  if (layout && recovery::FitsPar2(*layout) && recovery::TRecoveryDuringCopy::Fits(*layout)) {
    FDuringCopy = std::make_unique<recovery::TRecoveryDuringCopy>(FRecoveryPieces, *layout);
  }
}

TSplitOutcome TSplitEnd::Finish(const std::vector<std::string>& pieces, const std::optional<TChecksums>& sums) {
  TSplitOutcome outcome;
  if (sums) WriteChecksumFiles(pieces, *sums, outcome);
  if (MakesRecoveryFiles()) WriteRecoveryFiles(outcome);
  outcome.StaleChecksumFiles =
      FOldSet.Finish(FSystem, [this](const os::TFileError& e) { FCalls.TellError(e.what()); });
  RemoveOldRecoveryFiles(outcome);
  return outcome;
}

// One checksum file, through the overwrite question as a piece unless the
// pieces' Yes covers the old one; a failure is told. True when it was
// written.
bool TSplitEnd::WriteChecksumFile(const std::string& path, const std::string& text) {
  if (os::IdOf(path) == FRun.SourceId) {
    FCalls.TellError(ChecksumFileText + ("「" + path) + NamedAsSourceText);
    return false;
  }
  if (FSystem.KindOf(path) == os::TKind::File && !FOldSet.CoveredByPiecesYes(path)) {
    if (!FCalls.MayOverwrite(FileNamePart(path))) {
      FOldSet.Declined(path);
      return false;
    }
  }
  // On a removable disk, on the disk before the end box says the split is done.
  const std::optional<os::TFileError> error = os::SaveTextFile(path, text, FSystem, FRun.Removable);
  if (!error) return true;
  FCalls.TellError(SaveFailureText(ChecksumFileText, path, *error));
  return false;
}

// STEM.sha256 (each piece's SHA-256), then STEM.crc (the whole file's name,
// size and CRC-32).
void TSplitEnd::WriteChecksumFiles(const std::vector<std::string>& pieces, const TChecksums& sums,
                                   TSplitOutcome& outcome) {
  const TChecksumFileNames names = ChecksumNamesForSource(FRun.SourceFile);
  std::string list;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    list += Sha256Line(sums.Parts[i].Sha256, pieces[i]);
    outcome.PieceSha256.push_back(Sha256Hex(sums.Parts[i].Sha256));
  }
  const std::string crc = BuildCrcFile(FileNamePart(FRun.SourceFile), sums.Size, sums.Crc32);
  for (const auto& [name, text] : {std::pair{names.Sha256, list}, std::pair{names.Crc, crc}}) {
    const std::string path = FRun.Folder + name;
    if (!WriteChecksumFile(path, text)) {
      outcome.ChecksumFileMissing = true;
      continue;
    }
    outcome.ChecksumFiles.push_back(path);
    FOldSet.Written(path);
  }
}

// Room for one recovery file on the last disk; a box names the file and the
// reason when there is none.
bool TSplitEnd::RecoveryFileFits(const std::string& name, std::int64_t size) {
  switch (FCalls.Room(FRun.Folder, size)) {
    case TRoom::Fits:
      return true;
    case TRoom::Short:
      FCalls.TellError(os::FailureText(CantMakeRecoveryText, FRun.Folder + name, os::Failure(os::TReason::NoRoom)));
      return false;
    case TRoom::CantAsk:
      break;  // told already
  }
  return false;
}

// STEM.par2 and the recovery files beside the pieces, made during the copy
// or from the source read again. A stop, a failure or no room leaves none
// of them (RecoveryFailed); the pieces and checksum files stay.
void TSplitEnd::WriteRecoveryFiles(TSplitOutcome& outcome) {
  outcome.RecoveryFailed = true;
  const auto layout = recovery::PlanRecovery(FRun.Size, FRun.PieceSize, FRun.Recovery);
  if (!layout) return;
  if (!recovery::FitsPar2(*layout)) {
    FCalls.TellError(RecoveryTooManyText);
    return;
  }
  // STEM.par2 of an older set: replaced when the pieces' Yes covered the
  // old set, else asked about like a piece; never the source itself.
  const std::string indexName = recovery::IndexFileName(FStem);
  const std::string indexPath = FRun.Folder + indexName;
  if (os::IdOf(indexPath) == FRun.SourceId) {
    FCalls.TellError(RecoveryFileText + ("「" + indexPath) + NamedAsSourceText);
    return;
  }
  if (FSystem.KindOf(indexPath) == os::TKind::File && !FOldSet.CoveredByPiecesYes(indexPath)) {
    if (!FCalls.MayOverwrite(indexName)) {
      FOldSet.Declined(indexPath);
      outcome.RecoveryFailed = false;  // the user's choice, not a failure
      return;
    }
  }
  // The source is read once for each pass's share of the recovery slices,
  // or not at all when the copy gave the recovery stage every piece.
  const recovery::TRecoveryDuringCopy* made = FDuringCopy && FDuringCopy->Complete() ? FDuringCopy.get() : nullptr;
  const std::int64_t slicesPerPass = std::max<std::int64_t>(1, recovery::kRecoveryMemory / layout->SliceSize);
  const std::int64_t passes = made ? 0 : (layout->RecoverySlices + slicesPerPass - 1) / slicesPerPass;
  TProgressMeter progress = FCalls.Progress(RecoveryStageText, FRun.Size * passes);
  try {
    recovery::TRecoveryRequest request;
    request.SourcePath = FRun.SourceFile;
    request.SourceId = FRun.SourceId;
    request.Pieces = FRecoveryPieces;
    request.Layout = *layout;
    request.PieceSize = FRun.PieceSize;
    request.Folder = FRun.Folder;
    request.Stem = FStem;
    request.Durable = FRun.Removable;
    request.Stopped = FCalls.Stopped;
    request.Read = [&progress](std::int64_t bytes) { progress.Add(bytes); };
    request.BeforeFile = [this](const std::string& name, std::int64_t bytes) { return RecoveryFileFits(name, bytes); };
    request.Computed = made;
    outcome.RecoveryFiles = recovery::WriteRecoveryFiles(request, FSystem).Files;
    FOldSet.Written(indexPath);
    outcome.RecoveryFailed = false;
  } catch (const recovery::TRecoveryStopped&) {
  } catch (const recovery::TSourceChanged&) {
    FCalls.TellError(RecoverySourceChangedText);
  } catch (const os::TFileError& e) {
    FCalls.TellError(os::FailureText(CantMakeRecoveryText, e.Path(), e.Why()));
  }
  progress.Flush();
}

// When the old index went with the old set (its Yes covered it), so do its
// recovery files: they would rebuild the new pieces into the old ones.
void TSplitEnd::RemoveOldRecoveryFiles(const TSplitOutcome& outcome) {
  if (!MakesRecoveryFiles() || !outcome.RecoveryFiles.empty()) return;
  if (os::EntryExists(FRun.Folder + recovery::IndexFileName(FStem))) return;
  try {
    recovery::RemoveRecoveryFilesOf(FRun.Folder, FStem, {}, FRun.SourceId);
  } catch (const os::TFileError& e) {
    FCalls.TellError(e.what());
  }
}

}  // namespace tavrin
