#pragma once
// The recovery stage of a split: STEM.par2 and the recovery files
// STEM.volA+B.par2, written beside the pieces after the last one.
//
// Where every recovery slice fits in kRecoveryMemory, they were made during
// the copy from the pieces' bytes (RecoveryDuringCopy.h) and are only
// written here. Else the source is read again (the pieces may be on disks
// already removed), once for each share of the recovery slices that fits
// in kRecoveryMemory, each pass after the first checked against its slice
// CRC-32s. Each file is
// made whole without a name and put under its name through the replace
// object at the end, the index last: a failure or a stop before that leaves
// none of them, and an older set's files stay until the new ones replace
// them. The recovery files of an older set under the same stem that the
// new set does not replace are the split end's (OldSetFiles.h).
//
// Runs on the worker's thread (and starts the pass's own threads).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/System.h"
#include "recovery/Par2Set.h"
#include "recovery/RecoveryDuringCopy.h"
#include "recovery/RecoveryPass.h"
#include "recovery/RecoveryPlan.h"

namespace tavrin::recovery {

struct TRecoveryRequest {
  std::string SourcePath;
  os::TFileId SourceId;            // as the split opened it: another file under the name is refused
  std::vector<TSetPiece> Pieces;   // names, ranges and heads (ReadPieceHeads, before the copy)
  TRecoveryLayout Layout;
  std::int64_t PieceSize = 0;
  std::string Folder;              // where the pieces are, with its separator
  std::string Stem;                // "movie" for movie.000 ...
  bool Durable = false;            // on a removable disk: each file reaches the disk before its name
  std::function<bool()> Stopped;  // asked between blocks: true stops the stage
  // Progress: source bytes read (pass after pass), or with Computed, the
  // bytes of recovery data written.
  std::function<void(std::int64_t)> Read;
  // Called before each file with its name and size; what it throws stops
  // the stage (nothing then written). The caller asks for room here.
  std::function<void(const std::string& name, std::int64_t size)> BeforeFile;
  // Made during the copy, complete: the source is not read. Else null.
  const TRecoveryDuringCopy* Computed = nullptr;
};

struct TRecoveryResult {
  std::vector<std::string> Files;  // paths written: the recovery files, then the index
};

// Throws os::TFileError (reading the source, writing a file), TSourceChanged,
// TRecoveryStopped (the stop flag), or what BeforeFile throws; nothing is
// left under a name then.
TRecoveryResult WriteRecoveryFiles(const TRecoveryRequest& request, const os::TSystem& system = os::RealSystem());

// The set's pieces (names, ranges; heads read from the source) for a split
// of `sourcePath` (`sourceSize` bytes) into pieces of `pieceSize` named
// `names`.
std::vector<TSetPiece> PiecesOfSplit(const std::string& sourcePath, std::int64_t sourceSize, std::int64_t pieceSize,
                                     const std::vector<std::string>& names);

// Whether the PAR2 file at `path` describes pieces of `stem` (it has file
// descriptions, and every one names STEM.NNN): the index or a recovery file
// of an older split of the same file, which the pieces' Yes covers. Reads
// the headers and the descriptions only, stepping over recovery data by its
// stated length; a file that can't be read describes nothing.
bool Par2FileNamesPiecesOf(const std::string& path, std::string_view stem);

}  // namespace tavrin::recovery
