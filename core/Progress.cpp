#include "Progress.h"

#include <utility>

namespace tavrin {

TProgressMeter::TProgressMeter(IWindowThread& window, IProgressView* view, std::int64_t total,
                               std::chrono::milliseconds interval)
    : FWindow(window), FView(view), FTotal(total), FInterval(interval) {}

void TProgressMeter::Say(std::string line) {
  FLine = std::move(line);
  FLineHeld = true;
  ReportIfDue();
}

void TProgressMeter::Add(std::int64_t bytes) {
  FDone += bytes;
  ReportIfDue();
}

void TProgressMeter::ReportIfDue() {
  if (!FReported || std::chrono::steady_clock::now() - FLastReport >= FInterval) Flush();
}

void TProgressMeter::Flush() {
  if (FReported && !FLineHeld && FDone == FReportedDone) return;  // nothing new to show
  FReported = true;
  FReportedDone = FDone;
  FLastReport = std::chrono::steady_clock::now();
  if (FView == nullptr) return;
  // Posted, not waited for: the view outlives the worker's last report, since
  // the end event is posted after it and the window thread runs them in order.
  IProgressView* view = FView;
  const std::int64_t done = FDone;
  const std::int64_t total = FTotal;
  if (FLineHeld) {
    FLineHeld = false;
    FWindow.Report([view, line = FLine, done, total] {
      view->SetMessage(line);
      view->SetProgress(done, total);
    });
  } else {
    FWindow.Report([view, done, total] { view->SetProgress(done, total); });
  }
}

}  // namespace tavrin
