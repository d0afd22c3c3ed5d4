#pragma once
// The repair worker: rebuilds the damaged and missing pieces of a set in
// their folder from its recovery files (STEM.par2, STEM.vol*.par2). Each
// rebuilt piece is checked against its MD5 (and its SHA-256 when STEM.sha256
// names it) before it replaces the damaged one through the replace object,
// nameless until whole. The received pieces that are whole are not touched.

#include <string>
#include <vector>

#include "checks/RecoveryAssess.h"
#include "workers/WorkerThread.h"

namespace tavrin {

// The end box of a repair that stopped (`stopped`) or failed before it was
// done: which pieces it rebuilt before then, and that the rest are as they
// were. "ファイルの修復を中止しました。" ...
std::string RepairEndedEarlyText(bool stopped, const std::vector<std::string>& rebuilt);

class TRepairThread : public TWorkerThread {
public:
  explicit TRepairThread(IWindowThread& window);

  std::vector<std::string> FFiles;  // the pieces of the set (the join list)

  // Results, read by the end handler.
  // As verify foretold it (JudgeRepair); nothing is written but for Whole.
  enum class TOutcome {
    Whole,        // every piece is whole now (FRebuilt says which were rebuilt)
    NotEnough,    // too few recovery slices: FMoreNeeded more
    NoRecovery,   // no recovery file beside the set
    Unusable,     // no set of the recovery files can be used (or two match equally)
    Conflict,     // the recovery files call damaged a piece that STEM.sha256 calls intact
    Link,         // a piece to rewrite is a symbolic link: never written through
    Stopped,      // the user stopped it: the pieces in FRebuilt are whole, the others as they were
    Failed,       // a failure ended it (told, or in FatalError()): the same
  };
  TOutcome FOutcome = TOutcome::NoRecovery;
  TRepairVerdict FVerdict;  // the judgement the outcome follows
  std::vector<std::string> FRebuilt;  // names, each written whole before the end
  std::string FFolder;                // the set's folder, with its separator (empty: the current one)
  std::size_t FMoreNeeded = 0;
  std::string FReport;  // for the end box

protected:
  void Execute() override;

private:
  // Rebuilds and writes every piece that is not intact. False when stopped
  // or after telling the user why not.
  bool RepairPieces(const TRecoveryAssessment& assessment, const std::string& stem);
};

}  // namespace tavrin
