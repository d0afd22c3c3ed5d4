#pragma once
// A window thread for worker tests: calls from the worker queue up and run
// only when the test's own thread pumps them, as a window's event loop would.

#include <chrono>
#include <functional>
#include <thread>

#include "workers/QueuedWindowThread.h"

namespace tavrin::test {

class TFakeWindowThread : public TQueuedWindowThread {
public:
  // The pumping thread plays the window thread; it is the one that builds this.
  TFakeWindowThread() : FWindowThreadId(std::this_thread::get_id()) {}

  // Progress reports wait for the pump like questions, so that a test acts
  // on a report before the worker goes on; posted when ReportsInStep is off
  // (as the windows do, for the benchmarks).
  void Report(std::function<void()> call) override;
  bool ReportsInStep = true;

  // Runs queued calls on this thread until `done()` holds. False when
  // `timeout` passed first (a hung worker fails the test instead of hanging it).
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return RunUntil(done, std::chrono::steady_clock::now() + timeout);
  }

  bool OnWindowThread() const { return std::this_thread::get_id() == FWindowThreadId; }

private:
  const std::thread::id FWindowThreadId;
};

}  // namespace tavrin::test
