#pragma once
// The progress view of tavrin-bench: progress lines and boxes go to standard
// error (the bar's updates are dropped, so that printing them costs no time
// in the figures).

#include <cstdint>

#include "WorkerPorts.h"

namespace tavrin::bench {

// Prints every line and box; answers Yes to the overwrite question and
// Cancel to the change-disk question.
class TConsoleView : public IProgressView {
public:
  void SetMessage(const std::string& text) override;
  void SetProgress(std::int64_t done, std::int64_t total) override;
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
};

}  // namespace tavrin::bench
