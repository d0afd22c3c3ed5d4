#pragma once
// The split worker. It takes all its inputs in its fields before Start(),
// touches no window, and reaches the user only through its FDialog.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hashing/ChecksumPipeline.h"
#include "hashing/HashedCopy.h"
#include "platform/Files.h"
#include "recovery/RecoveryPlan.h"
#include "split/PiecePlan.h"
#include "split/SplitEnd.h"
#include "split/SplitOutcome.h"
#include "workers/WorkerThread.h"

namespace tavrin {

// Cuts FSourceFile into pieces of FPieceSize bytes in FDestFolder. Each piece
// is written without a name and named when complete, so a stop, a failure or
// a kill never leaves a part of one under a piece's name, and a join reading
// the pieces meanwhile sees each one whole, old or new.
class TCutThread : public TWorkerThread {
public:
  explicit TCutThread(IWindowThread& window);

  // The carriers of the questions (with FMessage, the old-pieces question's
  // text): the window-thread side below reads them and stores the button in
  // FAnswer. The worker touches them only in its Ask... helpers.
  int FAnswer = 0;
  std::string FPieceName;

  // Inputs, set before Start() and never changed by the worker.
  std::string FSourceFile;
  std::int64_t FPieceSize = 0;
  // The number of the first piece: 0 (name.000) or 1 (name.001, PiecePlan.h).
  int FFirstNumber = FirstNumberZero;
  // A mail server's attachment limit in bytes that the pieces were sized for
  // (PieceSizeFor.h); the recovery files then fit it too. 0 for none.
  std::int64_t FMailLimit = 0;
  std::string FDestFolder;
  bool FRemovable = false;  // pieces are synced before each disk change and at the end
  // Writes STEM.sha256 (each piece's SHA-256) and STEM.crc (the whole file's
  // name, size and CRC-32) after the last piece of a complete run.
  bool FChecksums = false;
  // After a whole run (and its checksum files): STEM.par2 and the recovery
  // files STEM.volA+B.par2 that rebuild this many lost pieces
  // (recovery/RecoveryFiles.h). None by default.
  recovery::TRecoveryAmount FRecovery;

  // Results, read once the worker has ended: the window's end handler reads
  // most of them, the console FOutcome's stale files and failures.
  std::vector<std::string> FPieces;  // file names written, in order
  // The first of FPieces on the disk in the drive: pieces before it went to
  // disks changed since (0 when the split never asked for another disk).
  std::size_t FFirstPieceOnDisk = 0;
  // Pieces of an earlier split past the new last one, removed on the user's Yes.
  std::vector<std::string> FOldPiecesRemoved;
  // What the end of a whole run wrote beside the pieces (empty after a
  // stopped or failed run).
  TSplitOutcome FOutcome;

  // The window-thread side of the synchronized calls.
  void AskDiskChange();
  void AskOverwrite();
  void AskRemoveOldPieces();

protected:
  void Execute() override;

private:
  // An existing piece the user agreed to replace: its bytes count as room,
  // and it is removed first when only its room lets the new one fit.
  struct TOldPiece {
    std::string Path;
    std::int64_t Size = 0;
  };
  // The worker-thread side of the questions: each hands its carrier over,
  // waits for the window thread, and returns the button.
  int AskOverwriteOf(const std::string& name);
  int AskDiskChangeFor(const std::string& pieceName);
  int AskToRemoveOldPieces(const std::string& question);
  bool MayOverwrite(const std::string& name);
  bool PrepareName(const std::string& folder, const std::string& name, std::optional<TOldPiece>& old);
  TRoom RoomFor(const std::string& folder, std::int64_t needed);
  bool WaitForSpace(const std::string& folder, const std::string& name, std::int64_t count,
                    std::optional<TOldPiece>& old);
  bool WritePiece(os::TReadFile& source, const std::string& folder, const std::string& piecePath,
                  std::int64_t count, os::TCopyWay& way, TProgressMeter& progress);
  void OfferToRemoveOldPieces(const std::string& folder);
  TSplitEndCalls EndCalls();
  os::TFileId FSourceId;
  std::unique_ptr<os::TCopyBuffer> FBuffer;  // one for all pieces, none for an empty source
  std::optional<TSplitEnd> FEnd;  // the end outputs, and the old set they replace
  // The hashing beside the copy, with FChecksums or a recovery stage during
  // the copy; declared after FEnd, whose recovery stage it feeds, so that
  // it ends first.
  std::unique_ptr<TChecksumPipeline> FStage;
  TCloneSource FClone;  // pieces cloned from the source while its file system shares extents
  // "すべて上書き": Yes to every later overwrite question of this run (a
  // read-only piece and the source are still refused).
  bool FOverwriteAll = false;
};

}  // namespace tavrin
