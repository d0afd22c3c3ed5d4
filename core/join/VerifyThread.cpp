// The verify worker: hashes the given pieces on the checksum stage, as a
// join would, and compares; nothing is written. A report says what was
// checked and only that: a given piece the file doesn't name, a piece of
// the file the list lacks and a line that can't be read each keep it from
// saying "all intact".

#include "join/VerifyThread.h"

#include <algorithm>
#include <map>
#include <set>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/HashedCopy.h"
#include "sets/MyData.h"
#include "text/NumberOrder.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "checks/RecoveryAssess.h"
#include "recovery/ParNames.h"

namespace tavrin {

namespace {

const TText CheckingText{"{1} を確認しています。", "Checking {1}"};
const TText CantCheckText{"検証できません。", "Nothing can be checked."};

}  // namespace

TVerifyThread::TVerifyThread(IWindowThread& window) : TWorkerThread(window) {}

void TVerifyThread::Execute() {
  FSucceeded = false;
  FAllIntact = false;
  FPieces.clear();
  FBadLines.clear();
  FUnusableRecovery.clear();
  FUnusedChecksumFiles.clear();
  const TLoadedChecksums loaded = LoadChecksums(FFiles, System());
  FHasChecksumFile = loaded.Source.Kind != TChecksumSource::TKind::None;
  FRepair = TRepair::NoRecovery;
  if (!FHasChecksumFile) {
    // The recovery files are the checksum source where there is no other.
    const std::string stem = CommonSetOrigin(FFiles).Stem;
    std::vector<TUnusableFile> unusable = loaded.Unusable;
    if (!stem.empty() && !recovery::ParFilesOfSet(stem).empty()) {
      if (!AssessRepair(stem, true)) return;
      if (FRepair != TRepair::Unusable) {
        FHasChecksumFile = true;
        FSucceeded = true;
        return;
      }
      unusable.insert(unusable.end(), FUnusableRecovery.begin(), FUnusableRecovery.end());
    }
    // Nothing to check is an answer too, and a file that can't be used is
    // named, never taken for none.
    FReport = unusable.empty() ? NoChecksumFileText() : UnusableLines(unusable) + "\r\n" + Say(CantCheckText);
    FSucceeded = true;
    return;
  }
  if (loaded.Source.Kind == TChecksumSource::TKind::Sha256)
    CheckBySha256(loaded);
  else
    CheckByCrc(loaded);
  if (Terminated()) return;
  // The .crc was used in place of a .sha256 that can't be: said too.
  FUnusedChecksumFiles = loaded.Unusable;
  if (!loaded.Unusable.empty()) FReport = UnusableLines(loaded.Unusable) + "\r\n" + FReport;
  FSucceeded = true;
}

std::vector<TMarkedRow> TVerifyThread::MarkedRows() const {
  std::vector<std::string> damaged, missing;
  for (const TPiece& piece : FPieces) {
    if (piece.State == TState::Damaged) damaged.push_back(piece.Name);
    if (piece.State == TState::Missing) missing.push_back(piece.Name);
  }
  std::vector<TMarkedRow> marks;
  MarkRowsNamed(FFiles, damaged, TRowMark::Damaged, marks);
  MarkRowsNamed(FFiles, missing, TRowMark::Missing, marks);
  return marks;
}

void TVerifyThread::CheckBySha256(const TLoadedChecksums& loaded) {
  using K = TListProblem::TKind;
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  const TSha256File& file = loaded.Sha256;
  const std::string folder = WithTrailingSeparator(FolderPart(loaded.Source.Path));

  // The given pieces, each once, by name (the list is one folder).
  std::map<std::string, std::string> given;  // name -> path as given
  std::vector<std::string> givenOrder;
  for (const std::string& path : FFiles) {
    if (given.emplace(FileNamePart(path), path).second) givenOrder.push_back(FileNamePart(path));
  }
  std::set<std::string> named;
  struct TJob {
    std::string Path;
    std::string Hex;
    std::size_t Piece;  // its row in FPieces
  };
  std::vector<TJob> jobs;
  for (const TSha256Entry& entry : file.Entries) {
    if (!named.insert(entry.Name).second) continue;  // a name twice: its first line counts
    const auto at = given.find(entry.Name);
    const std::string path = at != given.end() ? at->second : folder + entry.Name;
    TPiece piece{entry.Name, TState::Intact};
    if (!exists(path))
      piece.State = TState::Missing;
    else if (at == given.end())
      piece.State = TState::NotInList;
    else
      jobs.push_back({path, entry.Hex, FPieces.size()});
    FPieces.push_back(piece);
  }
  for (const std::string& name : givenOrder) {
    if (!named.count(name)) FPieces.push_back({name, exists(given[name]) ? TState::NotListed : TState::Missing});
  }

  std::int64_t total = 0;
  for (const TJob& job : jobs) total += FileSizeOf(job.Path);
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  TChecksumOptions options = FChecksumOptions;
  options.Sha256 = true;
  options.Crc32 = false;
  TChecksumPipeline stage(options);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto part = static_cast<std::int64_t>(i);
    UpdateMessage(progress, Say(CheckingText, {FileNamePart(jobs[i].Path)}));
    os::TReadFile piece = os::TReadFile::Open(jobs[i].Path);
    CopyHashed(piece, nullptr, std::nullopt, stage, part, [&progress](std::int64_t bytes) { progress.Add(bytes); });
    stage.EndPart(part);
    if (Terminated()) return;
  }
  progress.Flush();
  const TChecksums sums = stage.Finish();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (Sha256Hex(sums.Parts[i].Sha256) != jobs[i].Hex) FPieces[jobs[i].Piece].State = TState::Damaged;
  }

  std::vector<std::string> damaged, missing;
  std::vector<TListProblem> problems;
  for (const TPiece& piece : FPieces) {
    switch (piece.State) {
      case TState::Intact: break;
      case TState::Damaged: damaged.push_back(piece.Name); break;
      case TState::Missing: missing.push_back(piece.Name); break;
      case TState::NotInList: problems.push_back({K::NotInList, piece.Name}); break;
      case TState::NotListed: problems.push_back({K::NotInFile, piece.Name}); break;
    }
  }
  for (const TChecksumLineError& error : file.Errors) {
    FBadLines.push_back(error.Line);
    problems.push_back({K::BadLine, std::to_string(error.Line)});
  }
  FAllIntact = damaged.empty() && missing.empty() && problems.empty();
  FReport = FAllIntact ? AllIntactText(static_cast<std::int64_t>(jobs.size()))
                       : VerifyReportText(damaged, missing, problems);
  if (!damaged.empty() || !missing.empty()) AssessRepair(loaded.Source.Stem, false);
}

void TVerifyThread::CheckByCrc(const TLoadedChecksums& loaded) {
  using K = TListProblem::TKind;
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  const std::string crcName = FileNamePart(loaded.Source.Path);
  // The .crc is of the whole: only the whole run on disk, in order, can be
  // checked against it.
  const TListCheck list = CheckListAgainstRun(FFiles, exists);
  if (!list.Complete()) {
    for (const TListProblem& problem : list.Problems) {
      if (problem.Kind == K::NotInList) FPieces.push_back({problem.Name, TState::NotInList});
      if (problem.Kind == K::Missing || problem.Kind == K::NotOnDisk) FPieces.push_back({problem.Name, TState::Missing});
    }
    FReport = ListProblemsText(crcName, list.Problems);
    return;
  }
  std::int64_t total = 0;
  for (const std::string& path : FFiles) total += FileSizeOf(path);
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  TChecksumOptions options = FChecksumOptions;
  options.Sha256 = false;
  options.Crc32 = true;
  TChecksumPipeline stage(options);
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    const auto part = static_cast<std::int64_t>(i);
    UpdateMessage(progress, Say(CheckingText, {FileNamePart(FFiles[i])}));
    os::TReadFile piece = os::TReadFile::Open(FFiles[i]);
    CopyHashed(piece, nullptr, std::nullopt, stage, part, [&progress](std::int64_t bytes) { progress.Add(bytes); });
    stage.EndPart(part);
    if (Terminated()) return;
  }
  progress.Flush();
  const TChecksums sums = stage.Finish();
  FAllIntact = sums.Size == *loaded.Crc.Size && sums.Crc32 == *loaded.Crc.Crc32;
  FPieces.push_back({crcName, FAllIntact ? TState::Intact : TState::Damaged});
  FReport = FAllIntact ? AllIntactText(static_cast<std::int64_t>(FFiles.size())) : CrcMismatchText(crcName);
}

bool TVerifyThread::AssessRepair(const std::string& stem, bool parOnly) {
  recovery::TCheckPorts ports;
  ports.Stopped = [this] { return Terminated(); };
  std::int64_t total = 0;
  for (const std::string& path : FFiles) total += std::max<std::int64_t>(0, FileSizeOf(path));
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  ports.Progress = [&progress](std::int64_t bytes) { progress.Add(bytes); };
  ports.Checking = [this, &progress](const std::string& name) { UpdateMessage(progress, Say(CheckingText, {name})); };
  // Verify answers at once: a large system of lost slices is judged by
  // the counts, and the repair solves it behind its own dialog.
  const std::optional<TRecoveryAssessment> assessment = AssessRecovery(stem, ports, recovery::MaxSolvedAtOnce);
  if (!assessment) return false;
  progress.Flush();
  if (assessment->Kind == TRecoveryAssessment::TKind::None) return true;
  const bool unusable = assessment->Kind != TRecoveryAssessment::TKind::Checked;
  if (parOnly && unusable) {
    FRepair = TRepair::Unusable;
    FUnusableRecovery = UnusableRecoveryFiles(*assessment);
    return true;
  }
  if (parOnly) {
    // PAR2 alone: its slices say which pieces are damaged or missing.
    // In the set's order (the main packet lists its files by their IDs).
    std::vector<const recovery::TFileCheck*> files;
    for (const recovery::TFileCheck& file : assessment->Check.Files) files.push_back(&file);
    std::sort(files.begin(), files.end(), [](const recovery::TFileCheck* a, const recovery::TFileCheck* b) {
      return CompareNumbersByValue<char>(a->Name, b->Name, [](std::string_view x, std::string_view y) {
               return x.compare(y);
             }) < 0;
    });
    std::vector<std::string> damaged, missing;
    for (const recovery::TFileCheck* each : files) {
      const recovery::TFileCheck& file = *each;
      TPiece piece{file.Name, TState::Intact};
      if (file.State == recovery::TFileState::Damaged) {
        piece.State = TState::Damaged;
        damaged.push_back(file.Name);
      } else if (file.State != recovery::TFileState::Intact) {
        piece.State = TState::Missing;
        missing.push_back(file.Name);
      }
      FPieces.push_back(piece);
    }
    FReport = damaged.empty() && missing.empty() ? AllIntactText(static_cast<std::int64_t>(FPieces.size()))
                                                 : DamageReportText(damaged, missing);
    FAllIntact = damaged.empty() && missing.empty();
  }
  const std::string others = OtherSetsText(*assessment);
  if (!others.empty()) FReport += "\r\n" + others;
  if (parOnly && FAllIntact) return true;
  // Damage was found: the last line is what a repair would do.
  FVerdict = JudgeRepair(*assessment, stem);
  FByCount = assessment->ByCount;
  FLostSlices = assessment->Check.Lost.size();
  FMoreNeeded = assessment->MoreNeeded;
  FRepair = FVerdict.Kind == TRepairVerdict::TKind::Repairable ? TRepair::Repairable : TRepair::NotRepairable;
  const std::string line = FVerdict.Kind == TRepairVerdict::TKind::Whole
                               ? std::string("修復用ファイルでは壊れているファイルが見つからないため、修復できません。")
                               : RepairVerdictText(FVerdict, *assessment, stem);
  FReport += "\r\n" + line;
  return true;
}

}  // namespace tavrin
