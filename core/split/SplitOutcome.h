#pragma once
// What the end of a whole split wrote beside the pieces, and what it could
// not and why: the window's end box and the console's exit code both read it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace tavrin {

// What became of the recovery files of a whole run.
enum class TRecoveryEnd {
  NotAsked,       // none were asked for
  Written,        // they are all there (RecoveryFiles)
  Stopped,        // the user stopped the recovery stage: none written
  NoRoom,         // a file did not fit (RecoveryProblem): none written
  Failed,         // reading the source or writing a file failed (RecoveryProblem): none written
  SourceChanged,  // the source changed after its pieces were written: none written
  TooManySlices,  // more slices than PAR2 numbers: none written
  OverMailLimit,  // a recovery file would not fit the mail limit the pieces were sized to: none written
  Declined,       // the user kept a file of another set under STEM.par2: none written
  NamedAsSource,  // STEM.par2 is the source itself: none written
};

// The file a recovery stage could not write, and why.
struct TRecoveryProblem {
  std::string Path;  // the file, or the folder when its room could not be asked
  os::TFailure Why;
};

struct TSplitOutcome {
  std::vector<std::string> ChecksumFiles;  // the checksum files written (paths)
  bool ChecksumFileMissing = false;        // one could not be written (or the user said No)
  // With checksums: each piece's SHA-256 in hex, in order (for the join script).
  std::vector<std::string> PieceSha256;
  TRecoveryEnd Recovery = TRecoveryEnd::NotAsked;
  std::vector<std::string> RecoveryFiles;  // the recovery files written (paths), the index last
  std::int64_t RecoveryBytes = 0;          // their size together
  TRecoveryProblem RecoveryProblem;        // with NoRoom and Failed, the file named with Declined and NamedAsSource
  // Old files of the set left beside the pieces that no longer fit them:
  // checksum files, recovery files, the join script and the batch file (for
  // the end box, StaleChecksumFilesText).
  std::vector<std::string> StaleChecksumFiles;

  // Recovery files were asked for and are missing for want of room or a
  // failure: the set is not protected as the user asked, and no choice of
  // theirs made it so (for the console's exit code).
  bool RecoveryMissing() const {
    return Recovery != TRecoveryEnd::NotAsked && Recovery != TRecoveryEnd::Written &&
           Recovery != TRecoveryEnd::Stopped && Recovery != TRecoveryEnd::Declined;
  }
};

}  // namespace tavrin
