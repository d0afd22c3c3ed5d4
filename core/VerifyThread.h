#pragma once
// The verify worker: checks the pieces of a join list against their set's
// checksum file without writing anything.

#include <string>
#include <vector>

#include "WorkerThread.h"

namespace tavrin {

class TVerifyThread : public TWorkerThread {
public:
  explicit TVerifyThread(IWindowThread& window);

  std::vector<std::string> FFiles;  // the join list

  // Results, read by the end handler.
  enum class TState { Intact, Damaged, Missing };
  struct TPiece {
    std::string Name;
    TState State = TState::Intact;
  };
  // With STEM.sha256 every piece it names, in its order; with only
  // STEM.crc one row for the whole, named after the .crc.
  std::vector<TPiece> FPieces;
  bool FHasChecksumFile = false;
  // For the end box: every damaged or missing piece, or that all are intact,
  // or that there is no checksum file.
  std::string FReport;
  // What the recovery files beside the set say, when the set is damaged or
  // they are its only checksum source.
  enum class TRepair { NoRecovery, Unusable, Repairable, NotRepairable };
  TRepair FRepair = TRepair::NoRecovery;
  std::size_t FMoreNeeded = 0;  // for NotRepairable

protected:
  void Execute() override;

private:
  // The recovery files' part of the report; `known` the state of each
  // piece by name as the checksum file found it (empty: PAR2 alone). False
  // when stopped.
  bool AssessRepair(const std::string& stem, const std::vector<TPiece>& known);
};

}  // namespace tavrin
