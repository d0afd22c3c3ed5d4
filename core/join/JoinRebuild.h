#pragma once
// The join's rebuild: the damaged and missing pieces of a set rebuilt from
// its recovery files into nameless files, which the join then reads in
// their place. The received pieces are not changed (that is the repair's
// job, RepairThread.h).

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checks/RecoveryAssess.h"
#include "platform/Files.h"

namespace tavrin {

struct TJoinRebuild {
  enum class TResult {
    NoRecovery,  // no usable recovery files (Assessment says why), or nothing damaged
    Rebuilt,
    NotEnough,   // Assessment says how many more
    Conflict,    // Conflicts: pieces the recovery files call damaged and STEM.sha256 intact
  };
  TResult Result = TResult::NoRecovery;
  TRecoveryAssessment Assessment;
  std::map<std::string, os::TNewFile> Pieces;  // by name, nameless, whole and checked
  std::vector<std::string> Names;              // the rebuilt pieces, in the set's order
  std::vector<std::string> Conflicts;
};

// Rebuilds the pieces of the set of `stem` that are missing on disk or
// named in `damaged`. With `trust`, the other pieces on disk are taken as
// whole without reading them (the join checks them by their SHA-256), and
// should one of them be damaged after all, the rebuilt data fails its
// checksums and the set is checked slice by slice and rebuilt again: that
// second attempt is made here, so the caller never sees it. Without
// `trust`, every piece is checked slice by slice (PAR2 is the only source).
// The rebuilt data lives in `dataFolder`. nullopt when stopped. Throws
// TFileError, and TRebuildMismatch only when the data of the attempt that
// checked every slice fails its checksums: a file changed meanwhile.
std::optional<TJoinRebuild> RebuildForJoin(const std::string& stem, const std::set<std::string>& damaged, bool trust,
                                           const std::string& dataFolder, const recovery::TCheckPorts& ports);

}  // namespace tavrin
