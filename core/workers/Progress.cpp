#include "workers/Progress.h"

#include <utility>

namespace tavrin {

TProgressMeter::TProgressMeter(IWindowThread& window, IProgressView* view, std::int64_t total,
                               std::chrono::milliseconds interval, TClock::time_point (*now)())
    : FWindow(window), FView(view), FTotal(total), FInterval(interval), FNow(now) {}

bool TProgressMeter::Due(TClock::time_point last) const { return !FReported || FNow() - last >= FInterval; }

void TProgressMeter::Say(std::string line) {
  FLine = std::move(line);
  FLineHeld = true;
  if (Due(FLastLine)) Flush();
}

void TProgressMeter::Add(std::int64_t bytes) {
  FDone += bytes;
  if (Due(FLastReport)) Flush();
}

void TProgressMeter::Flush() {
  if (FReported && !FLineHeld && FDone == FReportedDone) return;  // nothing new to show
  const TClock::time_point now = FNow();
  FReported = true;
  FReportedDone = FDone;
  FLastReport = now;
  const bool withLine = std::exchange(FLineHeld, false);
  if (withLine) FLastLine = now;
  if (FView == nullptr) return;
  // Posted, not waited for: the view outlives the worker's last report, since
  // the end event is posted after it and the window thread runs them in order.
  IProgressView* view = FView;
  const std::int64_t done = FDone;
  const std::int64_t total = FTotal;
  if (withLine) {
    FWindow.Report([view, line = FLine, done, total] {
      view->SetMessage(line);
      view->SetProgress(done, total);
    });
  } else {
    FWindow.Report([view, done, total] { view->SetProgress(done, total); });
  }
}

}  // namespace tavrin
