#pragma once
// What the end of a whole split wrote beside the pieces, and what it could
// not: the window's end box and the console's exit code both read it.

#include <string>
#include <vector>

namespace tavrin {

struct TSplitOutcome {
  std::vector<std::string> ChecksumFiles;  // the checksum files written (paths)
  bool ChecksumFileMissing = false;        // one could not be written (or the user said No)
  // With checksums: each piece's SHA-256 in hex, in order (for the join script).
  std::vector<std::string> PieceSha256;
  std::vector<std::string> RecoveryFiles;  // the recovery files written (paths), the index last
  // Recovery files were asked for and not written: the stage was stopped,
  // failed, or there was no room (the user has been told why).
  bool RecoveryFailed = false;
  // The user said No to writing over an old file under a recovery file's
  // name: no recovery file was written, by choice.
  bool RecoveryDeclined = false;
  // Old files of the set left beside the pieces that no longer fit them:
  // checksum files, recovery files, the join script and the batch file (for
  // the end box, StaleChecksumFilesText).
  std::vector<std::string> StaleChecksumFiles;
};

}  // namespace tavrin
