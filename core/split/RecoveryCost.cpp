/*
 * Turns a recovery plan into the note beside the chosen amount: its recovery slices rounded up to
 * whole pieces, and their bytes, leaving the count out when it repeats the pieces asked for.
 */
#include "split/RecoveryCost.h"

#include "sets/MyData.h"
#include "text/Language.h"

namespace tavrin {

std::string RecoveryCostText(std::int64_t sourceSize, std::int64_t pieceSize, recovery::TRecoveryAmount amount) {
  const auto layout = recovery::PlanRecovery(sourceSize, pieceSize, amount);
  if (!layout || !recovery::FitsPar2(*layout)) return {};
  // Rounded up: 5 slices at 2 a piece gives 3.
  const std::int64_t worth = (layout->RecoverySlices + layout->SlicesPerPiece - 1) / layout->SlicesPerPiece;
  const std::string size = DataSizeText(layout->RecoverySlices * layout->SliceSize);
  if (amount.Kind == recovery::TRecoveryAmount::TKind::Pieces && worth == amount.Value)
    return Say({"（約 {1}）", " (about {1})"}, {size});
  return Say({"（{1} 個分、約 {2}）", " ({1} piece(s)' worth, about {2})"}, {CommaStr(worth), size});
}

}  // namespace tavrin
