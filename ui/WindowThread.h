#pragma once
// The window thread as the workers see it (tavrin::IWindowThread), on Qt.
//
// Thread rules: create it on the window thread (the first call of
// WindowThread() must happen there, after the QApplication exists). RunAndWait
// and Post may be called from any thread. RunAndWait from the window thread
// itself runs the call at once.

#include <QObject>
#include <atomic>
#include <functional>

#include "workers/WorkerPorts.h"

namespace tavrin {

class TQtWindowThread final : public QObject, public IWindowThread {
  Q_OBJECT
public:
  explicit TQtWindowThread(QObject* parent = nullptr);

  // Blocks the caller until `call` has run on the window thread; an exception
  // thrown by `call` is caught there and thrown again in the caller.
  void RunAndWait(std::function<void()> call) override;
  // Queues `call` for the window thread's event loop and returns at once.
  void Post(std::function<void()> call) override;
  // Posts a progress report, or runs it as RunAndWait does while reports are
  // in step.
  void Report(std::function<void()> call) override;

  // For window tests that act while a job runs: each report then waits for
  // the window thread, so a worker stays at its first report until the test
  // runs the events again.
  void SetReportsInStep(bool inStep) { FReportsInStep.store(inStep); }

private:
  std::atomic<bool> FReportsInStep{false};
};

// The one instance that the pages hand to their workers.
TQtWindowThread& WindowThread();

}  // namespace tavrin
