#pragma once
// The job runner, one for both pages: starts a page's job behind its progress
// dialog and ends it. Everything here runs on the window thread.

#include <functional>
#include <memory>

#include "Dialogs.h"  // AskForAttention

class QWidget;
class TProgressDialog;  // ui/ProgressDialog.h

namespace tavrin {
class TThread;
enum class TJobCheck;  // core/JobChecks.h

// A page's part in its jobs (the split's or the join's), set up once when
// the page is made.
struct TJobPage {
  std::function<void(bool enabled)> SetCommandsEnabled;  // the page's lock set, in its order
  std::function<TProgressDialog*()> OpenDialog;  // the page's dialog (dlgNowCut...), made if there is none
  std::function<void()> FreeDialog;              // frees it and clears its holder
  std::function<void(TThread* sender)> OnEnd;   // the page's end handler (CutThreadTerminate...)
};

// A TJobPage for a page whose dialog of type TDialog is held in `dialog`
// (made with `owner`, the main window, as its owner form). The end handler
// first asks for the user's attention when the window is behind others.
template <class TDialog>
TJobPage MakeJobPage(QWidget* owner, TDialog*& dialog, std::function<void(bool)> setCommandsEnabled,
                     std::function<void(TThread*)> onEnd);

// Creates the page's worker, suspended, and fills its fields; `dialog` is
// the worker's progress view.
using TMakeWorker = std::function<std::unique_ptr<TThread>(TProgressDialog& dialog)>;

// Starts a page's job, after its checks: locks the page's commands, opens
// its progress dialog, has `makeWorker` create and fill the worker, connects
// the worker's end event to OnEnd, hands the worker to the dialog for Abort,
// shows the dialog without making it modal and starts the worker, which frees
// itself after its end. Should any step fail, no end event will come: the
// start is undone (worker and dialog freed, commands unlocked, in that order)
// and the failure passes on.
void StartJob(const TJobPage& job, const TMakeWorker& makeWorker);

// A job's end, called by the page's end handler: frees the dialog first (no
// call of the worker can reach it any more), runs `report` (the outcome's
// boxes, the page's reset) and unlocks the commands last, also when `report`
// fails.
void EndJob(const TJobPage& job, const std::function<void()>& report);

// The error box of a refused check; nothing for a check that stops silently.
void ShowJobCheck(TJobCheck check);

template <class TDialog>
TJobPage MakeJobPage(QWidget* owner, TDialog*& dialog, std::function<void(bool)> setCommandsEnabled,
                     std::function<void(TThread*)> onEnd) {
  TJobPage job;
  job.SetCommandsEnabled = std::move(setCommandsEnabled);
  job.OpenDialog = [owner, &dialog]() -> TProgressDialog* {
    if (dialog == nullptr) dialog = new TDialog(owner);
    return dialog;
  };
  job.FreeDialog = [&dialog] {
    delete dialog;
    dialog = nullptr;
  };
  job.OnEnd = [owner, onEnd = std::move(onEnd)](TThread* sender) {
    AskForAttention(owner);  // before the end's boxes, which wait for an answer
    onEnd(sender);
  };
  return job;
}

}  // namespace tavrin
