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
#include "text/Language.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "checks/RecoveryAssess.h"
#include "recovery/RebuiltSlices.h"

namespace tavrin {

namespace {

const TText CheckingText{"{1} を確認しています。", "Checking {1}"};
const TText WritingText{"{1} を復元しています。", "Rebuilding {1}"};

}  // namespace

TRepairThread::TRepairThread(IWindowThread& window) : TWorkerThread(window) {}

std::string RepairEndedEarlyText(bool stopped, const std::vector<std::string>& rebuilt) {
  std::string text = stopped ? Say({"ファイルの修復を中止しました。", "The repair was stopped."})
                             : Say({"ファイルの修復を最後まで行えませんでした。", "The repair could not be finished."});
  if (rebuilt.empty())
    return text + "\r\n" + Say({"分割したファイルは元のままです。", "The pieces are as they were."});
  return text + "\r\n" + RebuiltText(rebuilt) + "\r\n" +
         Say({"ほかの分割したファイルは元のままです。", "The other pieces are as they were."});
}

void TRepairThread::Execute() {
  FSucceeded = false;
  FRebuilt.clear();
  FFolder.clear();
  FMoreNeeded = 0;
  FReport.clear();
  // Until the end says otherwise, the run failed (a failure it had no
  // answer for leaves it so).
  FOutcome = TOutcome::Failed;
  const std::string stem = CommonSetOrigin(FFiles).Stem;
  std::int64_t total = 0;
  for (const std::string& path : FFiles) total += std::max<std::int64_t>(0, FileSizeOf(path));
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  recovery::TCheckPorts ports;
  ports.Progress = [&progress](std::int64_t bytes) { progress.Add(bytes); };
  ports.Stopped = [this] { return Terminated(); };
  ports.Checking = [this, &progress](const std::string& name) { UpdateMessage(progress, Say(CheckingText, {name})); };
  // Every lost slice is solved for here, behind the dialog (Abort between
  // rows): the repair starts only for a set it can rebuild.
  const std::optional<TRecoveryAssessment> assessment = stem.empty() ? TRecoveryAssessment() : AssessRecovery(stem, ports);
  if (!assessment) {
    FOutcome = TOutcome::Stopped;
    return;
  }
  progress.Flush();
  FVerdict = JudgeRepair(*assessment, stem);
  const TRepairVerdict& verdict = FVerdict;
  using K = TRepairVerdict::TKind;
  switch (verdict.Kind) {
    case K::NoRecovery:
      FOutcome = TOutcome::NoRecovery;
      FReport = Say({"修復用ファイル（.par2）が見つからないため、修復できません。",
                     "No recovery file (.par2) was found, so nothing can be repaired."});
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
      if (!RepairPieces(*assessment, stem)) return;  // FOutcome says why
      FOutcome = TOutcome::Whole;
      FReport = RebuiltText(FRebuilt);
      break;
  }
  // The recovery files of another split under the stem were passed over.
  if (const std::string others = OtherSetsText(*assessment); !others.empty())
    FReport += (FReport.empty() ? "" : "\r\n") + others;
  FSucceeded = true;
}

bool TRepairThread::RepairPieces(const TRecoveryAssessment& assessment, const std::string& stem) {
  const recovery::TParSet& set = assessment.Set;
  const recovery::TSetCheck& check = assessment.Check;
  // The expected SHA-256 of each piece, where STEM.sha256 names it: a
  // rebuilt piece must match it too.
  std::map<std::string, std::string> sha256;
  const os::TSmallFile sums = os::ReadSmallFile(stem + ".sha256", ChecksumReadLimit(static_cast<std::int64_t>(set.Files.size())));
  if (sums.Text)
    for (const TSha256Entry& entry : ParseSha256File(*sums.Text).Entries) sha256[entry.Name] = entry.Hex;

  // The rebuild is a stage of its own, with its own bar.
  FFolder = assessment.Folder;
  TProgressMeter rebuilding(Window(), FDialog, recovery::RebuildBytes(set), FProgressInterval);
  UpdateMessage(rebuilding, RebuildingText());
  recovery::TRebuiltSlicesPorts slicesPorts;
  slicesPorts.Progress = [&rebuilding](std::int64_t bytes) { rebuilding.Add(bytes); };
  slicesPorts.Stopped = [this] { return Terminated(); };
  recovery::TRebuiltSlices rebuilt;
  try {
    if (rebuilt.Build(set, check, assessment.Folder.empty() ? "." : assessment.Folder, slicesPorts,
                      assessment.Solution) != recovery::TRebuiltSlices::TResult::Rebuilt) {
      FOutcome = TOutcome::Stopped;
      return false;
    }
    for (std::size_t f = 0; f < set.Files.size(); ++f) {
      const recovery::TFileCheck& file = check.Files[f];
      if (file.State == recovery::TFileState::Intact || file.State == recovery::TFileState::Outside) continue;
      if (Terminated()) {
        FOutcome = TOutcome::Stopped;
        return false;
      }
      // Shown at once: the piece is written and synced before its name
      // changes, a wait for the disk.
      UpdateMessage(rebuilding, Say(WritingText, {file.Name}));
      rebuilding.Flush();
      const auto expected = sha256.find(file.Name);
      recovery::WriteRepairedFile(set, check, rebuilt, f, expected == sha256.end() ? std::string() : expected->second);
      FRebuilt.push_back(file.Name);
    }
  } catch (const recovery::TRebuildMismatch& mismatch) {
    // Only a file that changed during the repair gets here: this piece
    // stays as it was (those written before it were each checked whole).
    TellError(RebuildMismatchText(mismatch.Name));
    return false;  // Failed
  }
  rebuilding.Flush();
  return true;
}

}  // namespace tavrin
