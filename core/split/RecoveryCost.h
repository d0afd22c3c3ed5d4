#pragma once
// What a recovery amount means for one split's plan, said where the user
// chooses it (the split page's recovery items): how many pieces' worth the
// recovery files hold and about how large they are. "10%" of three pieces
// is one whole piece's worth, rounded up, and no smaller.

#include <cstdint>
#include <string>

#include "recovery/RecoveryPlan.h"

namespace tavrin {

// "（1 個分、約 286 MB）" for `amount` of a source of `sourceSize` bytes in
// pieces of `pieceSize`; "（約 286 MB）" where the amount is a count of
// pieces that the plan holds as it is. Empty for None, an empty source, or
// a plan PAR2 can't number (the split asks about that one before it starts).
std::string RecoveryCostText(std::int64_t sourceSize, std::int64_t pieceSize, recovery::TRecoveryAmount amount);

}  // namespace tavrin
