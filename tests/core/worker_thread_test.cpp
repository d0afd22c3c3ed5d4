// The thread class: end event on the window thread, free on end, stop requests.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "workers/Thread.h"
#include "FakeWindowThread.h"

namespace tavrin {
namespace {

using test::TFakeWindowThread;

// A body chosen by the test; notes its own destruction.
class TTestThread : public TThread {
public:
  // The destroyed flag is optional; with a null pointer the destructor leaves nothing behind.
  TTestThread(IWindowThread& window, std::function<void(TTestThread&)> body, bool* destroyed = nullptr)
      : TThread(window), FBody(std::move(body)), FDestroyed(destroyed) {}
  // Setting the flag lets the FreeOnTerminate tests see when the thread object deletes itself, so
  // the bool pointed to must outlive the worker.
  ~TTestThread() override {
    if (FDestroyed) *FDestroyed = true;
  }
  using TThread::Synchronize;

protected:
  // Runs the test's body on the worker thread and hands it the thread itself, so the body can poll
  // Terminated or call Synchronize.
  void Execute() override { FBody(*this); }

private:
  std::function<void(TTestThread&)> FBody;
  bool* FDestroyed;
};

// One row of the end-event table: the body to run and the FatalError text the handler must read,
// empty when the body returns normally.
struct TEndCase {
  const char* Name;
  std::function<void(TTestThread&)> Body;
  std::string FatalError;
};

TEST(WorkerThread, EndEventRunsOnTheWindowThreadAfterReturnOrThrow) {
  const TEndCase cases[] = {
      {"returns", [](TTestThread&) {}, ""},
      {"throws std::exception", [](TTestThread&) { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"throws something else", [](TTestThread&) { throw 42; }, "unknown failure"},
  };
  // Each case gets its own window and worker, so an end event from one case is never counted in
  // another.
  for (const TEndCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeWindowThread window;
    TTestThread worker(window, c.Body);
    int ends = 0;
    bool onWindowThread = false;
    std::string fatal;
    // The handler only records what it sees; the checks read these values after pumping stops.
    worker.OnTerminate = [&](TThread* sender) {
      ++ends;
      onWindowThread = window.OnWindowThread();
      EXPECT_EQ(sender, &worker);
      fatal = sender->FatalError();
    };
    worker.Start();
    // Waits by pumping the fake window thread until the handler has run; ASSERT ends the case if
    // that never happens.
    ASSERT_TRUE(window.PumpUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(fatal, c.FatalError);
  }
}

TEST(WorkerThread, FreeOnTerminateDeletesAfterTheEndEvent) {
  TFakeWindowThread window;
  bool destroyed = false;
  // Starts true, so the test fails if the handler never runs.
  bool destroyedDuringEvent = true;
  // Made on the heap and never deleted here: only FreeOnTerminate can free it, else destroyed
  // stays false and the wait fails.
  auto* worker = new TTestThread(window, [](TTestThread&) {}, &destroyed);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](TThread*) { destroyedDuringEvent = destroyed; };
  worker->Start();
  ASSERT_TRUE(window.PumpUntil([&] { return destroyed; }));
  EXPECT_FALSE(destroyedDuringEvent);
}

TEST(WorkerThread, FreeOnTerminateDeletesAlsoWhenTheEndEventThrows) {
  TFakeWindowThread window;
  bool destroyed = false;
  auto* worker = new TTestThread(window, [](TTestThread&) {}, &destroyed);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](TThread*) { throw std::runtime_error("handler failed"); };
  worker->Start();
  // The handler's exception comes out of the pump, and the worker must still have been deleted.
  EXPECT_THROW(window.PumpUntil([&] { return destroyed; }), std::runtime_error);
  EXPECT_TRUE(destroyed);
}

TEST(WorkerThread, TerminateFromAnotherThreadReachesTheBody) {
  TFakeWindowThread window;
  std::atomic<bool> sawStop{false};
  TTestThread worker(window, [&](TTestThread& self) {
    // Bounded, so a lost stop fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!self.Terminated() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    sawStop = self.Terminated();
  });
  bool ended = false;
  worker.OnTerminate = [&](TThread*) { ended = true; };
  worker.Start();
  // The stop request comes from a third thread, joined before pumping so the request is already
  // made when the wait begins.
  std::thread stopper([&] { worker.Terminate(); });
  stopper.join();
  ASSERT_TRUE(window.PumpUntil([&] { return ended; }));
  EXPECT_TRUE(sawStop);
}

TEST(WorkerThread, SynchronizeRunsOnTheWindowThreadAndPassesItsFailureBack) {
  TFakeWindowThread window;
  bool ranOnWindowThread = false;
  std::string caught;
  TTestThread worker(window, [&](TTestThread& self) {
    // The worker waits here until the lambda has run on the window thread, which happens while the
    // test pumps.
    self.Synchronize([&] { ranOnWindowThread = window.OnWindowThread(); });
    try {
      // A failure thrown on the window thread comes back out of Synchronize and is caught on the
      // worker.
      self.Synchronize([] { throw std::runtime_error("box failed"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  bool ended = false;
  worker.OnTerminate = [&](TThread*) { ended = true; };
  worker.Start();
  ASSERT_TRUE(window.PumpUntil([&] { return ended; }));
  EXPECT_TRUE(ranOnWindowThread);
  EXPECT_EQ(caught, "box failed");
}

TEST(WorkerThread, StartingTwiceIsRefused) {
  TFakeWindowThread window;
  TTestThread worker(window, [](TTestThread&) {});
  bool ended = false;
  worker.OnTerminate = [&](TThread*) { ended = true; };
  worker.Start();
  // The second Start is refused with logic_error; pumping to the end then keeps the worker from
  // being destroyed mid-run.
  EXPECT_THROW(worker.Start(), std::logic_error);
  ASSERT_TRUE(window.PumpUntil([&] { return ended; }));
}

}  // namespace
}  // namespace tavrin
