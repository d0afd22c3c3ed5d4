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
#include "platform/Listing.h"
#include "platform/Os.h"
#include "platform/SmallFiles.h"
#include "sets/MyData.h"
#include "recovery/RecoveryFiles.h"
#include "recovery/RecoveryPass.h"
#include "sets/NumberedSet.h"
#include "split/BatchText.h"
#include "split/OldSetFiles.h"
#include "split/PiecePlan.h"
#include "split/MailLimitText.h"
#include "split/PieceSizeFor.h"
#include "split/ShellScript.h"
#include "text/PathScan.h"

#include <algorithm>
#include <utility>

namespace tavrin {

namespace {

const TText ChecksumFileText{"チェックサムファイル", "checksum file"};
const TText RecoveryFileText{"修復用ファイル", "recovery file"};
const TText RecoveryStageText{"修復用ファイルを作成しています。", "Making the recovery files"};
const TText CantMakeRecoveryText{"修復用ファイルを作成できませんでした。", "Could not make the recovery files."};
const TText RecoveryTooManyText{
    "分割したファイルの数が多すぎるため、修復用ファイルを作成しませんでした（PAR2 で扱えるのは 32,768 "
    "スライスまでです）。分割したファイルはそのまま残っています。",
    "There are too many pieces for recovery files (PAR2 takes at most 32,768 slices): none were made. "
    "The pieces are all there."};
const TText RecoverySourceChangedText{
    "分割するファイルが分割の途中で変更されたため、修復用ファイルを作成しませんでした。分割したファイルはそのまま残っています。",
    "The file being split changed during the split: no recovery files were made. The pieces are all there."};
const TText NamedAsSourceText{
    "{1}「{2}」は分割するファイルと同じ名前のため、作成しませんでした。元のファイルはそのまま残っています。",
    "The {1} \"{2}\" has the name of the file being split and was not made. That file is as it was."};
const TText CantAskRoomText{"空き容量を確認できませんでした", "Could not find out the free space"};

// The room check could not ask the folder; the worker has told the user.
struct TRoomUnknown {};

// A recovery file's name may not be written (the source's, or an old file
// the user kept): the stage stops, and the outcome says which.
struct TRecoveryRefused {
  TRecoveryEnd End;
  std::string Path;
};

// The recovery layout of the run; for pieces sized to a mail limit, every
// recovery file fits one mail too.
std::optional<recovery::TRecoveryLayout> RecoveryLayoutOf(const TSplitRun& run) {
  const std::int64_t maxFile = run.MailLimit > 0 ? MailPieceSize(run.MailLimit) : 0;
  return recovery::PlanRecovery(run.Size, run.PieceSize, run.Recovery, maxFile);
}

// The files an earlier split of the same source left in the destination,
// each with the test of whether it describes pieces of this set: the
// checksum files, the recovery index and its recovery files, and the join
// script. (The batch file is the user's: FinishBatchFile.)
TOldSetFiles OldSetOf(const TSplitRun& run, const std::string& stem, const os::TSystem& system) {
  const TChecksumFileNames names = ChecksumNamesForSource(run.SourceFile);
  const std::string firstPiece = run.Folder + PieceName(run.SourceFile, 0, run.FirstNumber);
  const auto exists = [&system](const std::string& path) { return system.KindOf(path) == os::TKind::File; };
  const auto rows = static_cast<std::int64_t>(NumberedSet(firstPiece, exists).size());
  const auto namesThisSet = [stem, rows](const std::string& path) { return ChecksumFileNamesSet(path, stem, rows); };
  const auto par2NamesThisSet = [stem](const std::string& path) { return recovery::Par2FileNamesPiecesOf(path, stem); };
  std::vector<TOldSetFiles::TFile> files{{run.Folder + names.Sha256, namesThisSet},
                                         {run.Folder + names.Crc, namesThisSet},
                                         {run.Folder + recovery::IndexFileName(stem), par2NamesThisSet}};
  for (const std::string& name : os::NamesIn(run.Folder))
    if (recovery::IsRecoveryFileOf(name, stem)) files.push_back({run.Folder + name, par2NamesThisSet});
  files.push_back({run.Folder + stem + ".sh", [stem](const std::string& path) {
                     // A script holds some 100 bytes a piece: 16 MiB is far more than one needs.
                     const std::optional<std::string> text = os::ReadSmallFile(path, std::int64_t{16} << 20).Text;
                     return text && ScriptJoinsPiecesOf(*text, stem);
                   }});
  return TOldSetFiles(std::move(files), run.SourceId);
}

}  // namespace

TSplitEnd::TSplitEnd(TSplitRun run, const os::TSystem& system, TSplitEndCalls calls)
    : FRun(std::move(run)), FSystem(system), FCalls(std::move(calls)), FStem(SetStemOf(FRun.SourceFile)) {
  FOldSet = OldSetOf(FRun, FStem, FSystem);
  if (!MakesRecoveryFiles()) return;
  std::vector<std::string> names;
  for (std::int64_t i = 0; i < PieceCount(FRun.Size, FRun.PieceSize); ++i) names.push_back(PieceName(FRun.SourceFile, i, FRun.FirstNumber));
  FRecoveryPieces = recovery::PiecesOfSplit(FRun.SourceFile, FRun.Size, FRun.PieceSize, names);
  const auto layout = RecoveryLayoutOf(FRun);
  if (layout && recovery::FitsPar2(*layout) && recovery::FitsFileLimit(*layout) &&
      recovery::TRecoveryDuringCopy::Fits(*layout)) {
    FDuringCopy = std::make_unique<recovery::TRecoveryDuringCopy>(FRecoveryPieces, *layout);
  }
}

TSplitOutcome TSplitEnd::Finish(const std::vector<std::string>& pieces, const std::optional<TChecksums>& sums) {
  TSplitOutcome outcome;
  if (sums) WriteChecksumFiles(pieces, *sums, outcome);
  if (MakesRecoveryFiles()) WriteRecoveryFiles(outcome);
  outcome.StaleChecksumFiles =
      FOldSet.Finish(FSystem, [this](const os::TFileError& e) { FCalls.TellError(e.what()); });
  if (const std::optional<std::string> batch = StaleBatchFile(pieces)) outcome.StaleChecksumFiles.push_back(*batch);
  return outcome;
}

// One checksum file, through the overwrite question as a piece unless the
// pieces' Yes covers the old one; a failure is told. True when it was
// written.
bool TSplitEnd::WriteChecksumFile(const std::string& path, const std::string& text) {
  if (os::IdOf(path) == FRun.SourceId) {
    FCalls.TellError(Say(NamedAsSourceText, {Say(ChecksumFileText), path}));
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
  FCalls.TellError(SaveFailureText(Say(ChecksumFileText), path, *error));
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

// A recovery file's name beside the pieces: never the source's (through a
// link), and an old file there is replaced when the pieces' Yes covered the
// old set, else only after the overwrite question. Otherwise it throws
// TRecoveryRefused, which stops the stage (a No leaves the user's file, and
// no recovery file is written).
void TSplitEnd::MayWriteRecoveryFile(const std::string& name) {
  const std::string path = FRun.Folder + name;
  if (os::IdOf(path) == FRun.SourceId) {
    FCalls.TellError(Say(NamedAsSourceText, {Say(RecoveryFileText), path}));
    throw TRecoveryRefused{TRecoveryEnd::NamedAsSource, path};
  }
  if (FAgreed.count(name)) return;
  if (FSystem.KindOf(path) != os::TKind::File || FOldSet.CoveredByPiecesYes(path) || FCalls.MayOverwrite(name)) {
    FAgreed.insert(name);
    return;
  }
  FOldSet.Declined(path);
  throw TRecoveryRefused{TRecoveryEnd::Declined, path};  // the user's choice, not a failure
}

// Room for one recovery file on the last disk; when there is none, the
// stage stops with the file named (TFileError) or, when the folder could
// not be asked, after the worker's box (TRoomUnknown).
void TSplitEnd::RecoveryFileFits(const std::string& name, std::int64_t size) {
  switch (FCalls.Room(FRun.Folder, size)) {
    case TRoom::Fits:
      return;
    case TRoom::Short:
      throw os::TFileError(CantMakeRecoveryText, FRun.Folder + name, os::Failure(os::TReason::NoRoom));
    case TRoom::CantAsk:
      break;
  }
  throw TRoomUnknown();
}

// STEM.par2 and the recovery files beside the pieces, made during the copy
// or from the source read again. A stop, a failure or no room leaves none
// of them, and the outcome says which; the pieces and checksum files stay.
void TSplitEnd::WriteRecoveryFiles(TSplitOutcome& outcome) {
  const auto layout = RecoveryLayoutOf(FRun);
  if (!layout) return;
  if (!recovery::FitsPar2(*layout)) {
    outcome.Recovery = TRecoveryEnd::TooManySlices;
    FCalls.TellError(Say(RecoveryTooManyText));
    return;
  }
  if (!recovery::FitsFileLimit(*layout)) {
    outcome.Recovery = TRecoveryEnd::OverMailLimit;
    FCalls.TellError(RecoveryOverMailLimitText(FRun.MailLimit));
    return;
  }
  // STEM.par2 is asked about before the source is read again; each
  // recovery file before it is written.
  try {
    MayWriteRecoveryFile(recovery::IndexFileName(FStem));
  } catch (const TRecoveryRefused& refused) {
    outcome.Recovery = refused.End;
    outcome.RecoveryProblem.Path = refused.Path;
    return;
  }
  // The source is read once for each pass's share of the recovery slices,
  // or not at all when the copy gave the recovery stage every piece.
  const recovery::TRecoveryDuringCopy* made = FDuringCopy && FDuringCopy->Complete() ? FDuringCopy.get() : nullptr;
  const std::int64_t slicesPerPass = std::max<std::int64_t>(1, recovery::kRecoveryMemory / layout->SliceSize);
  const std::int64_t passes = (layout->RecoverySlices + slicesPerPass - 1) / slicesPerPass;
  // The progress counts what the stage still does: the recovery data
  // written, or the source read pass after pass.
  const std::int64_t total = made ? layout->RecoverySlices * layout->SliceSize : FRun.Size * passes;
  TProgressMeter progress = FCalls.Progress(Say(RecoveryStageText), total);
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
    request.BeforeFile = [this](const std::string& name, std::int64_t bytes) {
      MayWriteRecoveryFile(name);
      RecoveryFileFits(name, bytes);
    };
    request.Computed = made;
    outcome.RecoveryFiles = recovery::WriteRecoveryFiles(request, FSystem).Files;
    for (const std::string& path : outcome.RecoveryFiles) FOldSet.Written(path);
    outcome.Recovery = TRecoveryEnd::Written;
    for (const std::string& path : outcome.RecoveryFiles) outcome.RecoveryBytes += FileSizeOf(path);
  } catch (const recovery::TRecoveryStopped&) {
    outcome.Recovery = TRecoveryEnd::Stopped;
  } catch (const TRecoveryRefused& refused) {
    outcome.Recovery = refused.End;
    outcome.RecoveryProblem.Path = refused.Path;
  } catch (const recovery::TSourceChanged&) {
    outcome.Recovery = TRecoveryEnd::SourceChanged;
    FCalls.TellError(Say(RecoverySourceChangedText));
  } catch (const TRoomUnknown&) {
    outcome.Recovery = TRecoveryEnd::Failed;
    outcome.RecoveryProblem = {FRun.Folder, {os::TReason::Other, Say(CantAskRoomText)}};
  } catch (const os::TFileError& e) {
    outcome.Recovery = e.Reason() == os::TReason::NoRoom ? TRecoveryEnd::NoRoom : TRecoveryEnd::Failed;
    outcome.RecoveryProblem = {e.Path(), e.Why()};
    FCalls.TellError(os::FailureText(CantMakeRecoveryText, e.Path(), e.Why()));
  }
  progress.Flush();
}

// An old STEM.bat beside the pieces was saved by the user: it stays, and
// is named when it no longer joins the new pieces.
std::optional<std::string> TSplitEnd::StaleBatchFile(const std::vector<std::string>& pieces) const {
  const std::string path = FRun.Folder + FStem + ".bat";
  if (FSystem.KindOf(path) != os::TKind::File) return std::nullopt;
  // A batch file holds some 20 bytes a piece.
  const std::optional<std::string> text = os::ReadSmallFile(path, std::int64_t{16} << 20).Text;
  if (text && BatchJoinsPieces(*text, pieces)) return std::nullopt;
  return path;
}

}  // namespace tavrin
