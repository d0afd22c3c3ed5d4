#include "FakeWindowThread.h"

#include <exception>
#include <utility>

namespace tavrin::test {

void TFakeWindowThread::RunAndWait(std::function<void()> call) {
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

void TFakeWindowThread::Post(std::function<void()> call) {
  std::lock_guard lock(FMutex);
  FQueue.push_back(std::move(call));
  FQueued.notify_one();
}

void TFakeWindowThread::Report(std::function<void()> call) {
  if (ReportsInStep) {
    RunAndWait(std::move(call));
  } else {
    Post(std::move(call));
  }
}

bool TFakeWindowThread::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(FMutex);
      if (!FQueued.wait_until(lock, deadline, [&] { return !FQueue.empty(); })) return false;
      call = std::move(FQueue.front());
      FQueue.pop_front();
    }
    call();
  }
  return true;
}

}  // namespace tavrin::test
