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
  };
  TOutcome FOutcome = TOutcome::NoRecovery;
  std::vector<std::string> FRebuilt;  // names
  std::size_t FMoreNeeded = 0;
  std::string FReport;  // for the end box

protected:
  void Execute() override;
};

}  // namespace tavrin
