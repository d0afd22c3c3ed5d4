#pragma once
// A worker thread in the manner the windows expect: created suspended,
// started once, stopped by request between units of work, and ended by an
// event that runs on the window thread.
//
// Thread rules:
//  - Construct, set fields and OnTerminate, then Start(), all on the window thread.
//  - Terminate() may be called from any thread; Execute() polls Terminated().
//  - Synchronize() is called from Execute() only; it blocks the worker until
//    the call has run on the window thread.
//  - After Execute() returns, or throws, the worker posts its end to the window
//    thread: OnTerminate(this) runs there, then, if FreeOnTerminate, the object
//    is deleted there (its std::thread is joined first, never detached).
//    An exception that escapes Execute() is swallowed after being recorded in
//    FatalError(); the end event still runs.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "workers/WorkerPorts.h"

namespace tavrin {

class TThread {
public:
  explicit TThread(IWindowThread& window);  // created suspended
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate() noexcept { FTerminated.store(true, std::memory_order_relaxed); }
  bool Terminated() const noexcept { return FTerminated.load(std::memory_order_relaxed); }

  bool FreeOnTerminate = false;
  std::function<void(TThread* sender)> OnTerminate;

  // Text of the exception that ended Execute(), empty when it returned normally.
  // Read on the window thread in OnTerminate.
  const std::string& FatalError() const noexcept { return FFatalError; }

protected:
  virtual void Execute() = 0;
  void Synchronize(const std::function<void()>& call);
  IWindowThread& Window() const noexcept { return FWindow; }

private:
  void Run();
  void DoTerminate();

  IWindowThread& FWindow;
  std::atomic<bool> FTerminated{false};
  std::string FFatalError;
  std::thread FHandle;
};

}  // namespace tavrin
