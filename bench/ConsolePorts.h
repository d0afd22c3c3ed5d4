#pragma once
// The window thread and the progress view of tavrin-bench: the main thread
// plays the window thread, progress lines and boxes go to standard error.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "WorkerPorts.h"

namespace tavrin::bench {

class TConsoleWindowThread : public IWindowThread {
public:
  // Runs the call at once on the worker's thread, one call at a time: the
  // console view needs no more than that.
  void RunAndWait(std::function<void()> call) override;
  // Queued for RunPosted on the main thread.
  void Post(std::function<void()> call) override;
  // Runs posted calls on this thread until `done()` holds.
  void RunPosted(const std::function<bool()>& done);

private:
  std::mutex FCallMutex;
  std::mutex FQueueMutex;
  std::condition_variable FQueued;
  std::deque<std::function<void()>> FQueue;
};

// Prints every line and box; answers Yes to the overwrite question and
// Cancel to the change-disk question.
class TConsoleView : public IProgressView {
public:
  void SetMessage(const std::string& text) override;
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
};

}  // namespace tavrin::bench
