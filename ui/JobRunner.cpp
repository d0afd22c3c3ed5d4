#include "JobRunner.h"

#include <QScopeGuard>
#include <QString>
#include <string>

#include "Dialogs.h"
#include "workers/JobChecks.h"
#include "ProgressDialog.h"
#include "workers/Thread.h"

namespace tavrin {

void StartJob(const TJobPage& job, const TMakeWorker& makeWorker) {
  job.SetCommandsEnabled(false);
  // Until the worker runs no end event will come, so a failure on the way
  // is undone here; the worker, declared below, is freed before this runs.
  auto undo = qScopeGuard([&job] {
    job.FreeDialog();
    job.SetCommandsEnabled(true);
  });
  TProgressDialog* dialog = job.OpenDialog();
  std::unique_ptr<TThread> worker = makeWorker(*dialog);
  worker->OnTerminate = job.OnEnd;
  dialog->FThread = worker.get();
  dialog->show();
  worker->Start();
  worker.release();  // runs, and frees itself after its end event
  undo.dismiss();
}

void EndJob(const TJobPage& job, const std::function<void()>& report) {
  // The commands come back last, also when a step of the report fails, so
  // that the window can always be closed again.
  auto unlock = qScopeGuard([&job] { job.SetCommandsEnabled(true); });
  job.FreeDialog();  // first: no call of the worker can reach it any more
  report();
}

void ShowJobCheck(TJobCheck check) {
  const std::string message = JobCheckMessage(check);
  if (message.empty()) return;
  ShowError(QString::fromStdString(message));
}

}  // namespace tavrin
