// The repair worker: assesses the set against its recovery files, rebuilds
// the lost slices in one pass, then writes each damaged or missing piece
// anew.

#include "join/RepairThread.h"

#include <map>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "platform/SmallFiles.h"
#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "checks/RecoveryAssess.h"
#include "recovery/RebuiltSlices.h"

namespace tavrin {

namespace {

const char* const CheckingText = " を確認しています。";
const char* const WritingText = " を復元しています。";

}  // namespace

TRepairThread::TRepairThread(IWindowThread& window) : TWorkerThread(window) {}

void TRepairThread::Execute() {
  FSucceeded = false;
  FRebuilt.clear();
  FMoreNeeded = 0;
  FReport.clear();
  const std::string stem = CommonSetOrigin(FFiles).Stem;
  std::int64_t total = 0;
  for (const std::string& path : FFiles) total += std::max<std::int64_t>(0, FileSizeOf(path));
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  recovery::TCheckPorts ports;
  ports.Progress = [&progress](std::int64_t bytes) { progress.Add(bytes); };
  ports.Stopped = [this] { return Terminated(); };
  ports.Checking = [this, &progress](const std::string& name) { UpdateMessage(progress, name + CheckingText); };
  // Every lost slice is solved for here, behind the dialog (Abort between
  // rows): the repair starts only for a set it can rebuild.
  const std::optional<TRecoveryAssessment> assessment = stem.empty() ? TRecoveryAssessment() : AssessRecovery(stem, ports);
  if (!assessment) return;
  FVerdict = JudgeRepair(*assessment, stem);
  const TRepairVerdict& verdict = FVerdict;
  using K = TRepairVerdict::TKind;
  switch (verdict.Kind) {
    case K::NoRecovery:
      FOutcome = TOutcome::NoRecovery;
      FReport = "修復用ファイル(.par2)が見つからないため、修復できません。";
      break;
    case K::Unusable:
    case K::Tied:
      FOutcome = TOutcome::Unusable;
      FReport = RepairVerdictText(verdict, *assessment, stem);
      break;
    case K::Whole:
      FOutcome = TOutcome::Whole;
      FReport = AllIntactText(static_cast<std::int64_t>(assessment->Set.Files.size()));
      break;
    case K::Conflict:
      FOutcome = TOutcome::Conflict;
      FReport = ConflictText(verdict.Names, stem);
      break;
    case K::Link:
      FOutcome = TOutcome::Link;
      FReport = RepairVerdictText(verdict, *assessment, stem);
      break;
    case K::NotEnough: {
      FOutcome = TOutcome::NotEnough;
      FMoreNeeded = assessment->MoreNeeded;
      std::vector<std::string> damaged, missing;
      for (const recovery::TFileCheck& file : assessment->Check.Files) {
        if (file.State == recovery::TFileState::Damaged) damaged.push_back(file.Name);
        if (file.State == recovery::TFileState::Missing || file.State == recovery::TFileState::Outside)
          missing.push_back(file.Name);
      }
      FReport = DamageReportText(damaged, missing) + "\r\n" + MoreRecoveryNeededText(*assessment);
      break;
    }
    case K::Repairable:
      if (!RepairPieces(*assessment, stem, progress)) return;
      FOutcome = TOutcome::Whole;
      FReport = RebuiltText(FRebuilt);
      break;
  }
  // The recovery files of another split under the stem were passed over.
  if (const std::string others = OtherSetsText(*assessment); !others.empty())
    FReport += (FReport.empty() ? "" : "\r\n") + others;
  FSucceeded = true;
}

bool TRepairThread::RepairPieces(const TRecoveryAssessment& assessment, const std::string& stem,
                                 TProgressMeter& progress) {
  const recovery::TParSet& set = assessment.Set;
  const recovery::TSetCheck& check = assessment.Check;
  // The expected SHA-256 of each piece, where STEM.sha256 names it: a
  // rebuilt piece must match it too.
  std::map<std::string, std::string> sha256;
  const os::TSmallFile sums = os::ReadSmallFile(stem + ".sha256", ChecksumReadLimit(static_cast<std::int64_t>(set.Files.size())));
  if (sums.Text)
    for (const TSha256Entry& entry : ParseSha256File(*sums.Text).Entries) sha256[entry.Name] = entry.Hex;

  UpdateMessage(progress, RebuildingText);
  recovery::TRebuiltSlicesPorts slicesPorts;
  slicesPorts.Progress = [&progress](std::int64_t bytes) { progress.Add(bytes); };
  slicesPorts.Stopped = [this] { return Terminated(); };
  recovery::TRebuiltSlices rebuilt;
  try {
    if (rebuilt.Build(set, check, assessment.Folder.empty() ? "." : assessment.Folder, slicesPorts,
                      assessment.Solution) != recovery::TRebuiltSlices::TResult::Rebuilt)
      return false;  // stopped
    for (std::size_t f = 0; f < set.Files.size(); ++f) {
      const recovery::TFileCheck& file = check.Files[f];
      if (file.State == recovery::TFileState::Intact) continue;
      if (Terminated()) return false;
      UpdateMessage(progress, file.Name + WritingText);
      const auto expected = sha256.find(file.Name);
      recovery::WriteRepairedFile(set, check, rebuilt, f, expected == sha256.end() ? std::string() : expected->second);
      FRebuilt.push_back(file.Name);
    }
  } catch (const recovery::TRebuildMismatch& mismatch) {
    // Only a file that changed during the repair gets here: this piece
    // stays as it was (those written before it were each checked whole).
    TellError(RebuildMismatchText(mismatch.Name));
    return false;
  }
  progress.Flush();
  return true;
}

}  // namespace tavrin
