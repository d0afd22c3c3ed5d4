// The worker thread class over std::thread (thread rules in Thread.h).

#include "workers/Thread.h"

#include <exception>
#include <stdexcept>

namespace tavrin {

TThread::TThread(IWindowThread& window) : FWindow(window) {}

TThread::~TThread() {
  if (!FHandle.joinable()) return;
  // The end event is posted as the body's very last step, so on the window
  // thread this join waits at most for the thread to return from Post.
  if (FHandle.get_id() == std::this_thread::get_id()) {
    FHandle.detach();  // deleted from its own body: joining itself would throw
  } else {
    FHandle.join();
  }
}

void TThread::Start() {
  if (FHandle.joinable()) throw std::logic_error("TThread::Start called twice");
  FHandle = std::thread([this] { Run(); });
}

void TThread::Synchronize(const std::function<void()>& call) { FWindow.RunAndWait(call); }

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    FFatalError = e.what();
    if (FFatalError.empty()) FFatalError = "unknown failure";
  } catch (...) {
    FFatalError = "unknown failure";
  }
  // Nothing of this object may be touched after Post: the window thread may
  // already be deleting it.
  IWindowThread& window = FWindow;
  window.Post([this] { DoTerminate(); });
}

void TThread::DoTerminate() {
  try {
    if (OnTerminate) OnTerminate(this);
  } catch (...) {
    if (FreeOnTerminate) delete this;
    throw;
  }
  if (FreeOnTerminate) delete this;
}

}  // namespace tavrin
