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
// them. Then the recovery files of an older set under the same stem that
// the new set did not replace (another count) are removed.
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
  std::function<void(std::int64_t)> Read;  // progress: source bytes read (pass after pass)
  // Asked before each file with its name and size; false stops the stage
  // (nothing then written). A removable disk's caller asks for room here.
  std::function<bool(const std::string& name, std::int64_t size)> BeforeFile;
  // Made during the copy, complete: the source is not read. Else null.
  const TRecoveryDuringCopy* Computed = nullptr;
};

struct TRecoveryResult {
  std::vector<std::string> Files;  // paths written: the recovery files, then the index
};

// Throws os::TFileError (reading the source, writing a file), TSourceChanged,
// TRecoveryStopped; nothing is left under a name then.
TRecoveryResult WriteRecoveryFiles(const TRecoveryRequest& request, const os::TSystem& system = os::RealSystem());

// The set's pieces (names, ranges; heads read from the source) for a split
// of `sourcePath` (`sourceSize` bytes) into pieces of `pieceSize` named
// `names`.
std::vector<TSetPiece> PiecesOfSplit(const std::string& sourcePath, std::int64_t sourceSize, std::int64_t pieceSize,
                                     const std::vector<std::string>& names);

// Removes the recovery files STEM.volA+B.par2 in `folder` whose names are
// not in `keep` (never the file `source`): those of an older set. Throws
// os::TFileError when one can't be removed.
void RemoveRecoveryFilesOf(const std::string& folder, std::string_view stem, const std::vector<std::string>& keep,
                           const os::TFileId& source);

// Whether the bytes of a PAR2 file describe pieces of `stem` (every file
// description names STEM.NNN, digits only): the index of an older split of
// the same file, which the pieces' Yes covers.
bool Par2FileNamesPiecesOf(std::span<const unsigned char> bytes, std::string_view stem);

}  // namespace tavrin::recovery
