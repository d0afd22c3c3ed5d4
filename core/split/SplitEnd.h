#pragma once
// The end of a whole split, after its last piece: the checksum files, then
// the recovery files, then the old set's files that the new ones leave
// behind (OldSetFiles.h: its checksum files, recovery index and recovery
// files, join script; an old batch file is only named when it no longer
// fits). A stopped or failed run has no end: its pieces are no set.
//
// Runs on the worker's thread. It reaches the user only through the worker
// (TSplitEndCalls): the overwrite question shares the run's "すべて上書き",
// and each error box is the worker's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hashing/ChecksumPipeline.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "recovery/Par2Set.h"
#include "recovery/RecoveryDuringCopy.h"
#include "recovery/RecoveryPlan.h"
#include "split/OldSetFiles.h"
#include "split/SplitOutcome.h"
#include "workers/Progress.h"

namespace tavrin {

// Whether a file fits beside the pieces now. CantAsk: the folder could not be
// asked, the user has been told, and the split writes nothing more.
enum class TRoom { Fits, Short, CantAsk };

// What the end asks of the worker that runs it.
struct TSplitEndCalls {
  // The overwrite question about the file `name` beside the pieces, unless
  // "すべて上書き" answered it for the run: false on No.
  std::function<bool(const std::string& name)> MayOverwrite;
  // The error box; the end goes on after the user's OK.
  std::function<void(const std::string& text)> TellError;
  // The worker's own room check, as for a piece (with its error box).
  std::function<TRoom(const std::string& folder, std::int64_t needed)> Room;
  // Whether a stop was asked for.
  std::function<bool()> Stopped;
  // A progress meter over `total` bytes that shows `line`.
  std::function<TProgressMeter(const std::string& line, std::int64_t total)> Progress;
};

// The run, as the split knows it once the source is open.
struct TSplitRun {
  std::string SourceFile;
  os::TFileId SourceId;  // as the split opened it: never written, never removed
  std::int64_t Size = 0;  // of the source
  std::int64_t PieceSize = 0;
  int FirstNumber = 0;  // of the first piece (PiecePlan.h)
  std::int64_t MailLimit = 0;  // the pieces fit a mail of this many bytes; so must the recovery files
  std::string Folder;  // the destination, with its trailing separator
  bool Removable = false;  // each file is on the disk before the end box
  recovery::TRecoveryAmount Recovery;
};

class TSplitEnd {
public:
  // Before the first piece: takes note of the old set's files in the
  // destination, and with recovery files asked for, reads the head of each
  // piece from the source (the set's file IDs need them; they are checked
  // again when the recovery stage reads the source). Throws os::TFileError.
  TSplitEnd(TSplitRun run, const os::TSystem& system, TSplitEndCalls calls);

  // With recovery files whose recovery slices all fit in memory: the
  // recovery stage, to be given every piece's bytes as written (the
  // checksum stage's sink); Finish then only writes its files. Else null.
  // Finish reads the source again where the copy did not give it every
  // piece. It lives as long as this object.
  IPartBytesSink* RecoveryDuringCopy() const { return FDuringCopy.get(); }

  // The user agreed to overwrite a piece of this run: the old set's files
  // are then replaced without a question.
  void PieceOverwriteAgreed() { FOldSet.PieceOverwriteAgreed(); }

  // After a whole run of `pieces`, whose sums `sums` holds when the run
  // made checksums: writes the set's files and settles the old ones.
  TSplitOutcome Finish(const std::vector<std::string>& pieces, const std::optional<TChecksums>& sums);

private:
  bool WriteChecksumFile(const std::string& path, const std::string& text);
  void WriteChecksumFiles(const std::vector<std::string>& pieces, const TChecksums& sums, TSplitOutcome& outcome);
  void WriteRecoveryFiles(TSplitOutcome& outcome);
  void MayWriteRecoveryFile(const std::string& name);
  void RecoveryFileFits(const std::string& name, std::int64_t size);
  std::optional<std::string> StaleBatchFile(const std::vector<std::string>& pieces) const;
  bool RecoveryAsked() const { return FRun.Recovery.Kind != recovery::TRecoveryAmount::TKind::None; }
  // A source of no bytes makes no pieces, and so no recovery files.
  bool MakesRecoveryFiles() const { return RecoveryAsked() && FRun.Size > 0; }

  TSplitRun FRun;
  const os::TSystem& FSystem;
  TSplitEndCalls FCalls;
  std::string FStem;  // of the set (SetStemOf)
  TOldSetFiles FOldSet;
  std::vector<recovery::TSetPiece> FRecoveryPieces;  // with recovery files: names, ranges and heads
  std::set<std::string> FAgreed;  // recovery files' names the run may write (asked once)
  std::unique_ptr<recovery::TRecoveryDuringCopy> FDuringCopy;  // see RecoveryDuringCopy()
};

}  // namespace tavrin
