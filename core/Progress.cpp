#include "Progress.h"

namespace tavrin {

TProgressMeter::TProgressMeter(IWindowThread& window, IProgressView* view, std::int64_t total,
                               std::chrono::milliseconds interval)
    : FWindow(window), FView(view), FTotal(total), FInterval(interval), FLastPost(std::chrono::steady_clock::now()) {
  PostNow();
}

void TProgressMeter::Add(std::int64_t bytes) {
  FDone += bytes;
  if (std::chrono::steady_clock::now() - FLastPost >= FInterval) PostNow();
}

void TProgressMeter::Finish() { PostNow(); }

void TProgressMeter::PostNow() {
  FLastPost = std::chrono::steady_clock::now();
  if (FView == nullptr) return;
  // Posted, not waited for: the view outlives the worker's last post, since
  // the end event is posted after it and the window thread runs them in order.
  IProgressView* view = FView;
  const std::int64_t done = FDone;
  const std::int64_t total = FTotal;
  FWindow.Post([view, done, total] { view->SetProgress(done, total); });
}

}  // namespace tavrin
