#pragma once
// Hides a worker's progress view for as long as a message box is open over
// it, and shows it again afterwards, also when the box fails.

#include "workers/WorkerPorts.h"

namespace tavrin {

class THiddenView {
public:
  explicit THiddenView(IProgressView& view) : FView(view) { FView.HideView(); }
  ~THiddenView() { FView.ShowView(); }
  THiddenView(const THiddenView&) = delete;
  THiddenView& operator=(const THiddenView&) = delete;

private:
  IProgressView& FView;
};

}  // namespace tavrin
