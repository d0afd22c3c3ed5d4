#pragma once
// A window thread without a window: the worker's calls (its questions, boxes
// and progress reports) queue up and run, in the order they came, on the
// thread that calls RunUntil, as a window's event loop would run them. The
// console program runs its workers on it; the worker tests pump it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "workers/WorkerPorts.h"

namespace tavrin {

class TQueuedWindowThread : public IWindowThread {
public:
  // Blocks the worker until the call has run in RunUntil(); its exception is
  // thrown again in the worker.
  void RunAndWait(std::function<void()> call) override;
  void Post(std::function<void()> call) override;

  // Runs queued calls on the calling thread until `done()` holds. False when
  // `deadline` passed first.
  bool RunUntil(const std::function<bool()>& done,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

private:
  std::mutex FMutex;
  std::condition_variable FQueued;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace tavrin
