#pragma once
// The window thread of tavrin-cli: the main thread runs the worker's calls
// (its questions, boxes and progress reports) in the order they come, as a
// window's event loop would.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "WorkerPorts.h"

namespace tavrin::cli {

class TConsoleWindowThread : public IWindowThread {
public:
  // Blocks the worker until the call has run in RunUntil(); its exception
  // is thrown again in the worker.
  void RunAndWait(std::function<void()> call) override;
  void Post(std::function<void()> call) override;

  // Runs queued calls on the calling thread until `done()` holds.
  void RunUntil(const std::function<bool()>& done);

private:
  std::mutex FMutex;
  std::condition_variable FQueued;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace tavrin::cli
