/*
 * Calls posted from any thread wait in a mutex-guarded deque, and RunUntil pops and runs them in
 * their order on its own thread. Each call runs outside the lock, so a running call may post
 * another. RunAndWait posts a wrapper, then sleeps until RunUntil has run it.
 */
#include "workers/QueuedWindowThread.h"

#include <exception>
#include <utility>

namespace tavrin {

void TQueuedWindowThread::RunAndWait(std::function<void()> call) {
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
    // done is set under the lock, so the waiter can't test it between the store and the notify and
    // then sleep for good.
    std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

void TQueuedWindowThread::Post(std::function<void()> call) {
  std::lock_guard lock(FMutex);
  FQueue.push_back(std::move(call));
  FQueued.notify_one();
}

bool TQueuedWindowThread::RunUntil(const std::function<bool()>& done,
                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(FMutex);
      const auto queued = [&] { return !FQueue.empty(); };
      if (deadline) {
        if (!FQueued.wait_until(lock, *deadline, queued)) return false;
      } else {
        FQueued.wait(lock, queued);
      }
      call = std::move(FQueue.front());
      FQueue.pop_front();
    }
    call();
  }
  return true;
}

}  // namespace tavrin
