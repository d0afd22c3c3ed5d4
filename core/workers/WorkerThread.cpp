/*
 * The progress line goes to a TProgressMeter without waiting. An error box runs on the window
 * thread through Synchronize and holds the worker until it is closed.
 */
#include "workers/WorkerThread.h"

#include "workers/HiddenView.h"

namespace tavrin {

TWorkerThread::TWorkerThread(IWindowThread& window) : TThread(window) { FreeOnTerminate = true; }

void TWorkerThread::UpdateMessage(TProgressMeter& progress) { progress.Say(FMessage); }

void TWorkerThread::UpdateMessage(TProgressMeter& progress, const std::string& line) {
  FMessage = line;
  UpdateMessage(progress);
}

void TWorkerThread::ShowError() {
  THiddenView hidden(*FDialog);
  FDialog->MessageBox(FMessage, Say(ErrorCaption), MB_ICONERROR | MB_OK);
}

os::TCopied TWorkerThread::CopyProgress(TProgressMeter& progress) const {
  // The lambda keeps a reference to `progress`, so the meter must outlive every copy that uses it.
  return [this, &progress](std::int64_t bytes) {
    progress.Add(bytes);
    if (Terminated()) throw TStopRequested();
  };
}

void TWorkerThread::TellError(const std::string& text) {
  FMessage = text;
  Synchronize([this] { ShowError(); });
}

}  // namespace tavrin
