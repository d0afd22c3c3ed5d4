#pragma once
// What the recovery files beside a set say of it: whether there are any,
// whether they can be used, which pieces are damaged or missing, and
// whether the recovery slices suffice to rebuild them. Shared by the
// verify, repair and join workers, which all take the set of the pieces in
// hand by one rule (recovery/SetChoice.h).

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "checks/ChecksumSource.h"
#include "recovery/ParRead.h"
#include "recovery/SetCheck.h"
#include "recovery/Solve.h"

namespace tavrin {

struct TRecoveryAssessment {
  enum class TKind {
    None,      // no STEM.par2 or STEM.vol*.par2 beside the set
    Unusable,  // there are some, but no set in them that can be used (Set.Flaw, or packets missing)
    Tied,      // two sets match the pieces equally (Set.Tied names their files): a conflict
    Checked,
  };
  TKind Kind = TKind::None;
  std::vector<std::string> Files;  // the recovery files found
  recovery::TParSet Set;
  recovery::TSetCheck Check;       // when Checked
  std::string Folder;              // the set's folder, separator at its end
  // When Checked and something is lost: the recovery slices at hand are
  // enough to rebuild it (and not only a singular choice of them).
  bool Rebuildable = false;
  // Rebuildable was said from the counts alone: more slices were lost than
  // the caller let be solved (AssessRecovery's solveAtMost).
  bool ByCount = false;
  std::optional<recovery::TSolution> Solution;  // when solved
  std::size_t MoreNeeded = 0;      // when not Rebuildable
  // The slices of a whole piece when every piece has that many but one,
  // which has fewer (a set split by size, as Tavrin's are): the recovery
  // data can then be told in pieces' worth. 0 for a set of uneven pieces.
  std::size_t SlicesPerPiece = 0;
  // Something on disk is not as the set describes it (a lost slice, or a
  // piece whose length alone is wrong).
  bool AnyDamage() const;
};

// Assesses the set whose pieces are `stem`.NNN. `ports` as for CheckSet.
// Up to `solveAtMost` lost slices are solved for (stoppable between rows);
// above that, Rebuildable is said from the counts (ByCount). nullopt when
// stopped. Throws TFileError for a piece that can be opened but not read.
std::optional<TRecoveryAssessment> AssessRecovery(const std::string& stem, const recovery::TCheckPorts& ports,
                                                  std::size_t solveAtMost = std::numeric_limits<std::size_t>::max());

// The pieces the recovery files call damaged that STEM.sha256 beside the
// set calls intact (their SHA-256 is the line's): the two sources disagree,
// one of them is stale, and nothing must be rebuilt from them. Hashes only
// the pieces the assessment calls damaged. Throws TFileError.
std::vector<std::string> ConflictsWithSha256(const TRecoveryAssessment& assessment, const std::string& stem);
std::string ConflictText(const std::vector<std::string>& names, const std::string& stem);

// What a repair of the set would do, said before anything is written: the
// repair acts on it, and verify's last line says it.
struct TRepairVerdict {
  enum class TKind {
    NoRecovery,  // no recovery file beside the set
    Unusable,    // none that can be used
    Tied,        // two sets of recovery files match the pieces equally
    Whole,       // nothing to repair
    Conflict,    // STEM.sha256 calls intact pieces (Names) that the recovery files call damaged
    Link,        // pieces to rewrite (Names) are symbolic links: never written through
    NotEnough,   // too few recovery slices (the assessment's MoreNeeded)
    Repairable,  // (the assessment's ByCount: from the counts)
  };
  TKind Kind = TKind::NoRecovery;
  std::vector<std::string> Names;
};
// Throws TFileError (hashing a piece for the conflict).
TRepairVerdict JudgeRepair(const TRecoveryAssessment& assessment, const std::string& stem);

// In the unit the user chose the recovery data in, pieces' worth:
//   "あと 2 個分の修復用データが必要です。"               (a slice is a whole piece)
//   "あと 1 個分の修復用データが必要です（スライス 3 個）。" (a piece is several slices)
//   "あと 3 個の修復用スライスが必要です。"               (pieces of uneven slices)
std::string MoreRecoveryNeededText(const TRecoveryAssessment& assessment);
// "修復用ファイルで「X」を復元しました。" for up to ten names, and the
// count of the rest.
std::string RebuiltText(const std::vector<std::string>& names);
// The progress line while the join or the repair rebuilds pieces.
std::string RebuildingText();
// Rebuilt data of `name` failed its checksums: a file changed meanwhile.
std::string RebuildMismatchText(const std::string& name);
// The recovery files of an Unusable or Tied assessment, each with its
// reason, for the question and the report about files that can't be used.
std::vector<TUnusableFile> UnusableRecoveryFiles(const TRecoveryAssessment& assessment);
// "修復用ファイル「X」は別の組の分割したファイルのものなので、使いませんでした。"
// for each file of another set passed over (the assessment's
// Set.OtherSets), joined by CR LF; empty when there is none.
std::string OtherSetsText(const TRecoveryAssessment& assessment);
// The report's line for what a repair would do (Conflict, Link, NotEnough,
// Repairable, Unusable, Tied; empty for the others).
std::string RepairVerdictText(const TRepairVerdict& verdict, const TRecoveryAssessment& assessment,
                              const std::string& stem);

}  // namespace tavrin
