#pragma once
// The verify worker: checks the pieces of a join list against their set's
// checksum file without writing anything.

#include <string>
#include <vector>

#include "checks/ChecksumSource.h"
#include "checks/RecoveryAssess.h"
#include "workers/WorkerThread.h"
#include "join/RowMarks.h"

namespace tavrin {


class TVerifyThread : public TWorkerThread {
public:
  explicit TVerifyThread(IWindowThread& window);

  std::vector<std::string> FFiles;  // the join list

  // Results, read by the end handler.
  enum class TState {
    Intact,     // hashed, and its sum is the file's
    Damaged,    // hashed, and its sum differs (with STEM.crc: the whole differs)
    Missing,    // the file names it; it is not on disk
    NotListed,  // a given piece the checksum file doesn't name: not checked
    NotInList,  // the file names it and it is on disk, but it was not given
  };
  struct TPiece {
    std::string Name;
    TState State = TState::Intact;
  };
  // With STEM.sha256 every piece it names, in its order, then the given
  // pieces it doesn't name, in the list's order; with STEM.crc one row for
  // the whole, named after the .crc, or the run's pieces the list lacks.
  std::vector<TPiece> FPieces;
  // The lines of STEM.sha256 that can't be read (their numbers).
  std::vector<int> FBadLines;
  // A checksum file was used. False without one, or when none beside the set
  // can be used (FReport then names each and why).
  bool FHasChecksumFile = false;
  // Every given piece was checked and found intact, and the list is the
  // file's whole set.
  bool FAllIntact = false;
  // With a checksum file used: those beside the set that could not be
  // (a .sha256 the .crc stood in for), each with its reason.
  std::vector<TUnusableFile> FUnusedChecksumFiles;
  // For the end box: every damaged, missing or unchecked piece and each line
  // that can't be read, or that all are intact, or why nothing was checked.
  std::string FReport;
  // What the recovery files beside the set say, when the set is damaged or
  // they are its only checksum source: what a repair would do (FVerdict,
  // the same judgement the repair acts on), and Unusable when they were
  // the only checksum source and can't be used.
  enum class TRepair { NoRecovery, Unusable, Repairable, NotRepairable };
  TRepair FRepair = TRepair::NoRecovery;
  TRepairVerdict FVerdict;
  bool FByCount = false;        // Repairable from the counts, without solving (many lost slices)
  std::size_t FLostSlices = 0;
  std::size_t FMoreNeeded = 0;  // for NotEnough
  // The given pieces found damaged or missing, for the list to mark.
  std::vector<TMarkedRow> MarkedRows() const;

protected:
  void Execute() override;

private:
  std::vector<TUnusableFile> FUnusableRecovery;  // when they can't be used
  // The recovery files' part of the report: with `parOnly` they are the
  // checksum source and say each piece's state, else the checksum file has
  // found damage. Either way the set is checked by its slices as a repair
  // would check it, so that the last line is what a repair would do. False
  // when stopped.
  bool AssessRepair(const std::string& stem, bool parOnly);
  void CheckBySha256(const TLoadedChecksums& loaded);
  void CheckByCrc(const TLoadedChecksums& loaded);
};

}  // namespace tavrin
