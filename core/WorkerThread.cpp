/*
 * The base of the workers. It frees itself when it ends, passes FMessage to a progress meter, and
 * shows FMessage in an error box through Synchronize.
 */
#include "WorkerThread.h"

#include "HiddenView.h"

namespace tavrin {

TWorkerThread::TWorkerThread(IWindowThread& window) : TThread(window) { FreeOnTerminate = true; }

void TWorkerThread::UpdateMessage(TProgressMeter& progress) { progress.Say(FMessage); }

void TWorkerThread::ShowError() {
  THiddenView hidden(*FDialog);
  FDialog->MessageBox(FMessage, "エラー", MB_ICONERROR | MB_OK);
}

// Always returns false, so that a caller can return it as its failure result.
bool TWorkerThread::ShowErrorText(const std::string& text) {
  FMessage = text;
  Synchronize([this] { ShowError(); });
  return false;
}

}  // namespace tavrin
