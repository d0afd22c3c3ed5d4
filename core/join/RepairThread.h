#pragma once
// The repair worker: rebuilds the damaged and missing pieces of a set in
// their folder from its recovery files (STEM.par2, STEM.vol*.par2). Each
// rebuilt piece is checked against its MD5 (and its SHA-256 when STEM.sha256
// names it) before it replaces the damaged one through the replace object,
// nameless until whole. The received pieces that are whole are not touched.

#include <string>
#include <vector>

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
  enum class TOutcome {
    Whole,        // every piece is whole now (FRebuilt says which were rebuilt)
    NotEnough,    // too few recovery slices: FMoreNeeded more; nothing written
    NoRecovery,   // no recovery file beside the set
    Unusable,     // recovery files without a complete set of critical packets
    Conflict,     // the recovery files call damaged a piece that STEM.sha256 calls intact
    Stopped,      // the user stopped it: the pieces in FRebuilt are whole, the others as they were
    Failed,       // a failure ended it (told, or in FatalError()): the same
  };
  TOutcome FOutcome = TOutcome::NoRecovery;
  std::vector<std::string> FRebuilt;  // names, each written whole before the end
  std::string FFolder;                // the set's folder, with its separator (empty: the current one)
  std::size_t FMoreNeeded = 0;
  std::string FReport;  // for the end box

protected:
  void Execute() override;
};

}  // namespace tavrin
