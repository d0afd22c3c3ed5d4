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
  const std::optional<TRecoveryAssessment> assessment = stem.empty() ? TRecoveryAssessment() : AssessRecovery(stem, ports);
  if (!assessment) {
    FOutcome = TOutcome::Stopped;
    return;
  }
  progress.Flush();
  if (assessment->Kind == TRecoveryAssessment::TKind::None) {
    FOutcome = TOutcome::NoRecovery;
    FReport = Say({"修復用ファイル（.par2）が見つからないため、修復できません。",
                   "No recovery file (.par2) was found, so nothing can be repaired."});
    FSucceeded = true;
    return;
  }
  if (assessment->Kind == TRecoveryAssessment::TKind::Unusable) {
    FOutcome = TOutcome::Unusable;
    FReport = Say({"修復用ファイル「{1}」などに、修復に必要なデータがそろっていないため、修復できません。",
                   "The recovery files (\"{1}\" and others) lack what a repair needs: nothing can be repaired."},
                  {FileNamePart(assessment->Files.front())});
    FSucceeded = true;
    return;
  }
  const recovery::TParSet& set = assessment->Set;
  const recovery::TSetCheck& check = assessment->Check;
  if (check.Lost.empty()) {
    FOutcome = TOutcome::Whole;
    FReport = AllIntactText(static_cast<std::int64_t>(set.Files.size()));
    FSucceeded = true;
    return;
  }
  if (const std::vector<std::string> conflicts = ConflictsWithSha256(*assessment, stem); !conflicts.empty()) {
    FOutcome = TOutcome::Conflict;
    FReport = ConflictText(conflicts, stem);
    FSucceeded = true;
    return;
  }
  if (!assessment->Rebuildable) {
    FOutcome = TOutcome::NotEnough;
    FMoreNeeded = assessment->MoreNeeded;
    std::vector<std::string> damaged, missing;
    for (const recovery::TFileCheck& file : check.Files) {
      if (file.State == recovery::TFileState::Damaged) damaged.push_back(file.Name);
      if (file.State == recovery::TFileState::Missing || file.State == recovery::TFileState::Outside)
        missing.push_back(file.Name);
    }
    FReport = DamageReportText(damaged, missing) + "\r\n" + MoreRecoveryNeededText(*assessment);
    FSucceeded = true;
    return;
  }

  // The expected SHA-256 of each piece, where STEM.sha256 names it: a
  // rebuilt piece must match it too.
  std::map<std::string, std::string> sha256;
  const os::TSmallFile sums = os::ReadSmallFile(stem + ".sha256", ChecksumReadLimit(static_cast<std::int64_t>(set.Files.size())));
  if (sums.Text)
    for (const TSha256Entry& entry : ParseSha256File(*sums.Text).Entries) sha256[entry.Name] = entry.Hex;

  // The rebuild is a stage of its own, with its own bar.
  FFolder = assessment->Folder;
  TProgressMeter rebuilding(Window(), FDialog, recovery::RebuildBytes(set), FProgressInterval);
  UpdateMessage(rebuilding, RebuildingText());
  recovery::TRebuiltSlicesPorts slicesPorts;
  slicesPorts.Progress = [&rebuilding](std::int64_t bytes) { rebuilding.Add(bytes); };
  slicesPorts.Stopped = ports.Stopped;
  recovery::TRebuiltSlices rebuilt;
  try {
    if (rebuilt.Build(set, check, assessment->Folder.empty() ? "." : assessment->Folder, slicesPorts) !=
        recovery::TRebuiltSlices::TResult::Rebuilt) {
      FOutcome = TOutcome::Stopped;
      return;
    }
    for (std::size_t f = 0; f < set.Files.size(); ++f) {
      const recovery::TFileCheck& file = check.Files[f];
      if (file.State == recovery::TFileState::Intact || file.State == recovery::TFileState::Outside) continue;
      if (Terminated()) {
        FOutcome = TOutcome::Stopped;
        return;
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
    return;
  }
  rebuilding.Flush();
  FOutcome = TOutcome::Whole;
  FReport = RebuiltText(FRebuilt);
  FSucceeded = true;
}

}  // namespace tavrin
