#pragma once
// A source that is itself a numbered piece (video.003, video.mp4.001), split
// into its own folder: its pieces (video.000, video.001 ...) would be
// written over the set it belongs to. Such a split is refused before
// anything is read or written.

#include <string>

namespace tavrin {

// Whether a split of `source` into `folder` (one folder by its identity,
// however spelled) would write over the source's own set.
bool SplitsOverItsOwnSet(const std::string& source, const std::string& folder);

// The error box that refuses it, naming the source and the first piece
// (numbered from `firstNumber`, PiecePlan.h).
std::string OverItsOwnSetText(const std::string& source, int firstNumber);

}  // namespace tavrin
