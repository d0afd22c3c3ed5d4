/*
 * Runs calls from worker threads on whichever thread calls RunUntil, one at a time, in the order
 * Post queued them. RunAndWait posts a wrapper, blocks on its own local mutex and condition
 * variable until the wrapper has run, then rethrows any exception the call threw.
 */
#include "ConsoleWindowThread.h"

#include <exception>
#include <utility>

namespace tavrin::cli {

void TConsoleWindowThread::RunAndWait(std::function<void()> call) {
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::exception_ptr failure;
  Post([&] {
    try {
      call();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

void TConsoleWindowThread::Post(std::function<void()> call) {
  std::lock_guard lock(FMutex);
  FQueue.push_back(std::move(call));
  FQueued.notify_one();
}

void TConsoleWindowThread::RunUntil(const std::function<bool()>& done) {
  // done() is checked only between calls, and an empty queue puts the loop to sleep, so a change
  // to done() is noticed only after some call is posted.
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(FMutex);
      FQueued.wait(lock, [&] { return !FQueue.empty(); });
      call = std::move(FQueue.front());
      FQueue.pop_front();
    }
    call();
  }
}

}  // namespace tavrin::cli
