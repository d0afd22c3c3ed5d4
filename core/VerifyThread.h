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

protected:
  void Execute() override;
};

}  // namespace tavrin
