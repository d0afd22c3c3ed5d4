// The join worker: writes the sources one after another into a new file
// without a name, then puts it in the target's place (Replace.h).
//
// What a run leaves on disk: the target is touched only by the last step;
// the unnamed file vanishes on every other path, a kill included.

#include "join/PasteThread.h"

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumSource.h"
#include "hashing/HashedCopy.h"
#include "workers/HiddenView.h"
#include "sets/MyData.h"
#include "join/JoinRepair.h"
#include "text/NumberOrder.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "platform/FileIo.h"
#include "recovery/ParNames.h"
#include "recovery/Repair.h"

#include <algorithm>
#include <set>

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

// The checksum file that applies to the list, and what each row must hash to.
struct TPasteThread::TCheck {
  TChecksumSource Source;
  std::vector<std::string> Expected;  // per row, with STEM.sha256; empty: no line for it
  TCrcFile Crc;                       // with STEM.crc
  bool Complete = true;               // the list is the whole set, in order
  std::vector<std::string> Damaged;   // after Copy: the rows whose SHA-256 differs (names)
  std::string Note;                   // the checksum files that could not be used in its place
  bool Active() const { return Source.Kind != TChecksumSource::TKind::None; }
};

TPasteThread::TPasteThread(IWindowThread& window) : TWorkerThread(window) {}

os::TReadFile TPasteThread::OpenSource(const std::string& path) {
  const auto rebuilt = FRebuilt.find(FileNamePart(path));
  if (rebuilt != FRebuilt.end() && FolderPart(path) == FRebuiltFolder) return os::io::ReadBack(rebuilt->second);
  return os::TReadFile::Open(path);
}

// Rebuilds the pieces of the list's set that are missing on disk or in
// `damaged` from its recovery files, and puts the missing ones into the
// list in the set's order. False after telling the user that the recovery
// data doesn't suffice, or when stopped; true with nothing done when there
// are no recovery files.
bool TPasteThread::Repair(const std::set<std::string>& damaged, const std::string& dataFolder, bool& rebuiltAny) {
  rebuiltAny = false;
  const std::string stem = CommonSetOrigin(FFiles).Stem;
  if (stem.empty() || recovery::ParFilesOfSet(stem).empty()) return true;
  recovery::TCheckPorts ports;
  ports.Stopped = [this] { return Terminated(); };
  FMessage = RebuildingText;
  TProgressMeter progress(Window(), FDialog, 0, FProgressInterval);
  UpdateMessage(progress);
  progress.Flush();
  // Pieces on disk are trusted only where their SHA-256 is checked as they
  // are joined; else the slices' checksums check them now.
  const bool trust = System().KindOf(stem + ".sha256") == os::TKind::File;
  std::optional<TJoinRepair> repair;
  try {
    repair = RebuildForJoin(stem, damaged, trust, dataFolder, ports);
  } catch (const recovery::TRebuildMismatch& mismatch) {
    TellError(RebuildMismatchText(mismatch.Name));  // a file changed meanwhile
    return false;
  }
  if (!repair) return false;
  if (repair->Result == TJoinRepair::TResult::NoRecovery) {
    FUnusableRecovery = UnusableRecoveryFiles(repair->Assessment);
    return true;
  }
  if (repair->Result == TJoinRepair::TResult::Conflict) {
    TellError(ConflictText(repair->Conflicts, stem));
    return false;
  }
  if (repair->Result == TJoinRepair::TResult::NotEnough) {
    std::vector<std::string> bad, missing;
    for (const recovery::TFileCheck& file : repair->Assessment.Check.Files) {
      if (file.State == recovery::TFileState::Damaged) bad.push_back(file.Name);
      if (file.State == recovery::TFileState::Missing || file.State == recovery::TFileState::Outside)
        missing.push_back(file.Name);
    }
    MarkRowsNamed(FFiles, bad, TRowMark::Damaged, FMarkedRows);
    MarkRowsNamed(FFiles, missing, TRowMark::Missing, FMarkedRows);
    TellError(DamageReportText(bad, missing) + "\r\n" + MoreRecoveryNeededText(repair->Assessment));
    return false;
  }
  FRebuiltFolder = FolderPart(stem);
  for (auto& [name, data] : repair->Pieces) FRebuilt.insert_or_assign(name, std::move(data));
  FRebuiltNames = repair->Names;
  // A rebuilt piece that the list lacks (it was missing on disk) takes its
  // place by its number.
  std::set<std::string> listed;
  for (const std::string& path : FFiles) listed.insert(FileNamePart(path));
  for (const std::string& name : repair->Names)
    if (!listed.count(name)) FFiles.push_back(FRebuiltFolder + name);
  std::stable_sort(FFiles.begin(), FFiles.end(), [](const std::string& x, const std::string& y) {
    return CompareNumbersByValue<char>(x, y, [](std::string_view p, std::string_view q) { return p.compare(q); }) < 0;
  });
  rebuiltAny = true;
  return true;
}

void TPasteThread::AskIncompleteSet() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FMessage, "確認", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
}

// A list that is one set with a checksum file beside it is checked: with
// STEM.sha256 each piece, with STEM.crc the whole. A set that the file says is
// incomplete, duplicated or out of order is joined only after the user's Yes,
// and so is one whose checksum files beside it can't be used.
bool TPasteThread::PrepareCheck(TCheck& check) {
  const auto exists = [this](const std::string& path) {
    return FRebuilt.count(FileNamePart(path)) != 0 || System().KindOf(path) == os::TKind::File;
  };
  TLoadedChecksums loaded = LoadChecksums(FFiles, System());
  check.Source = loaded.Source;
  if (!check.Active()) {
    // Recovery files that can't be used are named as a checksum file is.
    loaded.Unusable.insert(loaded.Unusable.end(), FUnusableRecovery.begin(), FUnusableRecovery.end());
    if (loaded.Unusable.empty()) return true;  // no checksum file: nothing to check
    FMessage = UnusableChecksumQuestion(loaded.Unusable);
    Synchronize([this] { AskIncompleteSet(); });
    return FAnswer == IDYES;
  }
  // The .crc is used in place of a .sha256 that can't be: the end box says so.
  check.Note = UnusableLines(loaded.Unusable);
  const bool byCrc = check.Source.Kind == TChecksumSource::TKind::Crc;
  if (byCrc) check.Crc = loaded.Crc;
  const TListCheck list = byCrc ? CheckListAgainstRun(FFiles, exists) : CheckListAgainstSha256(FFiles, loaded.Sha256, exists);
  check.Expected = list.Expected;
  check.Complete = list.Complete();
  if (check.Complete) return true;
  FMessage = ListProblemsQuestion(FileNamePart(check.Source.Path), list.Problems);
  Synchronize([this] { AskIncompleteSet(); });
  // The .crc is of the whole set: a part of it is joined unchecked.
  if (byCrc) check.Source = {};
  if (FAnswer == IDYES) return true;
  std::vector<std::string> gone;
  for (const TListProblem& problem : list.Problems)
    if (problem.Kind == TListProblem::TKind::NotOnDisk) gone.push_back(problem.Name);
  MarkRowsNamed(FFiles, gone, TRowMark::Missing, FMarkedRows);
  return false;
}

// Copies every source into the joined file; with a check, through the
// checksum stage. False after telling the user of damaged pieces (the joined
// data is then never used).
bool TPasteThread::Copy(os::TReplaceFile& joined, TCheck& check, TProgressMeter& progress) {
  // Every block counts and may end the join (Abort).
  const os::TCopied added = CopyProgress(progress);
  if (!check.Active()) {
    os::TCopyBuffer buffer;
    os::TCopyWay way = FCopyWay;
    for (const std::string& path : FFiles) {
      FMessage = FileNamePart(path) + JoiningText;
      UpdateMessage(progress);
      os::TReadFile source = OpenSource(path);
      os::CopyWhole(source, joined.Data(), buffer, way, added);
      if (Terminated()) return false;
    }
    return true;
  }
  const bool bySha256 = check.Source.Kind == TChecksumSource::TKind::Sha256;
  TChecksumOptions options = FChecksumOptions;
  options.Sha256 = bySha256;
  options.Crc32 = !bySha256;
  TChecksumPipeline stage(options);
  std::vector<std::string> damaged;
  bool anyDamage = false;
  std::size_t compared = 0;  // rows whose sum has been compared so far
  os::TCopyWay way = FCopyWay;
  for (std::size_t row = 0; row < FFiles.size(); ++row) {
    FMessage = FileNamePart(FFiles[row]) + JoiningText;
    UpdateMessage(progress);
    // Once a piece is known damaged the rest are only hashed, so that the
    // user learns every damaged piece at once.
    while (bySha256 && !anyDamage && compared < row) {
      const auto sum = stage.PartDone(static_cast<std::int64_t>(compared));
      if (!sum) break;
      anyDamage = !check.Expected[compared].empty() && Sha256Hex(sum->Sha256) != check.Expected[compared];
      ++compared;
    }
    os::TReadFile source = OpenSource(FFiles[row]);
    // The kernel copies and the hashing threads read the joined bytes back:
    // about the CPU of the pool's read and write, but shared out between the
    // threads, where the pool left the copying thread the slowest (1 GiB of
    // 1457664-byte pieces on two cores: 0.66 s against 0.77 s, the hashing
    // alone 0.58 s). Where the kernel refuses, the pool.
    CopyHashed(source, anyDamage ? nullptr : &joined.Data(), std::nullopt, stage, static_cast<std::int64_t>(row), added,
               &way);
    stage.EndPart(static_cast<std::int64_t>(row));
    if (Terminated()) return false;
  }
  const TChecksums sums = stage.Finish();
  if (!bySha256) {
    if (sums.Size != *check.Crc.Size || sums.Crc32 != *check.Crc.Crc32) {
      TellError(CrcMismatchText(FileNamePart(check.Source.Path)));
      return false;
    }
    FCheckedLine = Crc32CheckedLine();
    if (!check.Note.empty()) FCheckedLine += "\r\n" + check.Note;
    return true;
  }
  for (std::size_t row = 0; row < FFiles.size(); ++row) {
    if (!check.Expected[row].empty() && Sha256Hex(sums.Parts[row].Sha256) != check.Expected[row]) {
      damaged.push_back(FileNamePart(FFiles[row]));
    }
  }
  check.Damaged = damaged;
  if (!damaged.empty()) return false;
  if (check.Complete) FCheckedLine = Sha256CheckedLine(static_cast<std::int64_t>(FFiles.size()));
  return true;
}

// Where the joined data is written: the temporary folder when it is on the
// target's mount (the file is then only renamed), else the target's own
// folder, so the data is written once and never has to fit in a RAM-backed
// /tmp. Empty when there is no temporary folder (the user has been told).
TPasteThread::TWhere TPasteThread::TemporaryFolder(const std::string& target) {
  const auto temp = os::TempFolder();
  if (!temp) {
    // Named: a TMPDIR with a typing error is found at once.
    const std::string folder = os::TempFolderPath();
    TellError(folder.empty() ? std::string(NoTempFolderText) : NoTempFolderText + ("\n" + folder));
    return {};
  }
  std::string targetFolder = FolderPart(target);
  if (targetFolder.empty()) targetFolder.assign(1, '.');
  if (os::SameMount(*temp, targetFolder)) return {*temp, *temp, true};
  return {targetFolder, *temp, false};
}

// The joined file, its data made where `where` says. A temporary folder that
// takes no new file (read-only, closed) gives way to the target's own folder
// before a byte is written.
os::TReplaceFile TPasteThread::BeginJoined(const TWhere& where) {
  if (where.InTempFolder) {
    try {
      return os::TReplaceFile::Begin(FTargetFile, System(), where.Folder);
    } catch (const os::TFileError& e) {
      if (e.Path() != where.Folder) throw;
    }
  }
  try {
    return os::TReplaceFile::Begin(FTargetFile, System());
  } catch (const os::TFileError& e) {
    // The data of a target in a folder the user can't write is made in the
    // temporary folder: say so, as TMPDIR decides that folder.
    if (e.Path() != where.Temp) throw;
    throw os::TFileError(TempNotWritableText, e);
  }
}

void TPasteThread::Execute() {
  FSucceeded = false;
  FCheckedLine.clear();
  FMarkedRows.clear();
  FUnusableRecovery.clear();
  FRebuilt.clear();
  FRebuiltNames.clear();
  // The temporary folder first: no question about the set when the join
  // can't happen anyway.
  const TWhere where = TemporaryFolder(os::FollowLink(FTargetFile));
  if (where.Folder.empty()) return;
  // Pieces missing on disk are rebuilt before the check, so that the list
  // is whole and no question is asked about them.
  bool rebuiltAny = false;
  if (!Repair({}, where.Folder, rebuiltAny)) return;
  for (int round = 0;; ++round) {
    TCheck check;
    if (!PrepareCheck(check)) return;
    std::optional<os::TReplaceFile> joined;
    joined.emplace(BeginJoined(where));

    std::int64_t total = 0;
    for (const std::string& path : FFiles)
      total += FRebuilt.count(FileNamePart(path)) ? 0 : std::max<std::int64_t>(0, FileSizeOf(path));
    TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
    bool copied = false;
    try {
      copied = Copy(*joined, check, progress);
    } catch (const TStopRequested&) {
      return;  // Abort: the joined data is dropped, the target untouched
    }
    if (!copied) {
      if (Terminated() || check.Damaged.empty()) return;
      // Damaged pieces found by their SHA-256: rebuilt once, then joined again.
      std::set<std::string> damaged(check.Damaged.begin(), check.Damaged.end());
      for (const std::string& name : FRebuiltNames) damaged.erase(name);
      if (round == 0 && !damaged.empty()) {
        joined.reset();
        if (!Repair(damaged, where.Folder, rebuiltAny)) return;
        if (rebuiltAny) continue;
      }
      MarkRowsNamed(FFiles, check.Damaged, TRowMark::Damaged, FMarkedRows);
      TellError(DamageReportText(check.Damaged, {}));
      return;
    }
    // Shown at once: replacing an existing target waits for the disk.
    FMessage = FileNamePart(FTargetFile) + SavingText;
    UpdateMessage(progress);
    progress.Flush();
    // A stop asked for during the check or this line still leaves the target.
    if (Terminated()) return;
    joined->Commit();
    if (!FRebuiltNames.empty()) FCheckedLine += (FCheckedLine.empty() ? "" : "\r\n") + RebuiltText(FRebuiltNames);
    FSucceeded = true;
    return;
  }
}

}  // namespace tavrin
