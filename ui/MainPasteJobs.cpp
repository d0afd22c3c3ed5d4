// The join page's jobs: the join, verify, and the repair that verify offers,
// each from its command to its end handler. Each runs behind the join's lock
// set (JobRunner.h); the join and verify behind the join's progress dialog,
// the repair behind its own.

#include "MainPaste.h"

#include <QScopeGuard>

#include "Dialogs.h"
#include "MyThread.h"
#include "NativePath.h"
#include "PasteListModel.h"
#include "ProgressDialog.h"
#include "WindowThread.h"
#include "join/ProposedTarget.h"
#include "workers/JobChecks.h"

using namespace tavrin;

void TPastePage::btnPasteClick() {
  // The rows as they are now: the boxes and the save dialog below are modal,
  // so the list cannot change before the worker takes its copy.
  std::vector<std::string> paths = PastePaths();
  const TJobCheck check = CheckPasteFiles(paths, *FSystem);
  if (check != TJobCheck::Ready) {
    ShowJobCheck(check);
    return;
  }

  TFileDialogOptions options;  // dlgPaste: no title
  options.Filter = QString::fromUtf8(AllFilesFilter);
  options.OverwritePrompt = true;
  // Every row a piece of one numbered set: the name it was split from, in the
  // set's folder, is proposed, if the dialog can show both exactly. Otherwise
  // no folder and an empty name.
  const auto showsExactly = [](const std::string& native) {
    std::string again;
    return NativeFromShown(FromNative(native), again);
  };
  if (const auto proposed = ProposedJoinTarget(paths);
      proposed && showsExactly(proposed->Name) && showsExactly(proposed->Folder)) {
    options.InitialDir = FromNative(proposed->Folder);
    options.FileName = FromNative(proposed->Name);
  }
  const QString chosen = ShowSaveDialog(options);
  if (chosen.isEmpty()) return;
  std::string target;
  if (!TakeChosenPath(chosen, target)) return;

  StartJob(FPasteJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TPasteThread>(WindowThread());
    worker->FTargetFile = target;
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    // The worker's own copy of the paths, in the order shown: later changes
    // of the list never reach it.
    worker->FFiles = std::move(paths);
    return worker;
  });
}

void TPastePage::mnuVerifyClick() {
  std::vector<std::string> paths = PastePaths();
  if (paths.empty()) return;
  StartJob(FVerifyJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TVerifyThread>(WindowThread());
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    worker->FFiles = std::move(paths);
    return worker;
  });
}

void TPastePage::VerifyThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TVerifyThread*>(sender);
  // The repair the user asked for starts after this job has ended.
  std::vector<std::string> repair;
  EndJob(FVerifyJob, [this, worker, &repair] {
    if (!worker->FatalError().empty()) {
      ShowError(QString::fromStdString(worker->FatalError()));
      return;
    }
    if (!worker->FSucceeded) return;  // stopped
    // Marked before the box, so that the rows stand marked behind it.
    FPasteModel->SetMarks(worker->MarkedRows());
    const bool intact = worker->FHasChecksumFile && worker->FAllIntact;
    const QString report = QString::fromStdString(worker->FReport);
    if (!intact && worker->FRepair == TVerifyThread::TRepair::Repairable) {
      const int answer = ShowMessageBox(report + QStringLiteral("\r\n修復しますか。"), QStringLiteral("確認"),
                                        MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
      if (answer == IDYES) repair = worker->FFiles;
      return;
    }
    ShowMessageBox(report, intact ? QStringLiteral("確認") : QStringLiteral("注意"),
                   (intact ? MB_ICONINFORMATION : MB_ICONWARNING) | MB_OK);
  });
  if (!repair.empty()) StartRepair(std::move(repair));
}

// Rebuilds the damaged and missing pieces of the set in their folder: a
// writing job of its own, behind the join's lock set and its own dialog.
void TPastePage::StartRepair(std::vector<std::string> paths) {
  StartJob(FRepairJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TRepairThread>(WindowThread());
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    worker->FFiles = std::move(paths);
    return worker;
  });
}

void TPastePage::RepairThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TRepairThread*>(sender);
  EndJob(FRepairJob, [this, worker] {
    // Whatever ended it, the pieces it rebuilt are whole on disk now.
    std::vector<std::string> rebuilt;
    for (const std::string& name : worker->FRebuilt) rebuilt.push_back(worker->FFolder + name);
    TakeRepairedPieces(rebuilt);
    using O = TRepairThread::TOutcome;
    if (worker->FOutcome == O::Stopped || worker->FOutcome == O::Failed) {
      if (!worker->FatalError().empty()) ShowError(QString::fromStdString(worker->FatalError()));
      ShowMessageBox(QString::fromStdString(RepairEndedEarlyText(worker->FOutcome == O::Stopped, worker->FRebuilt)),
                     QStringLiteral("注意"), MB_ICONWARNING | MB_OK);
      return;
    }
    const bool whole = worker->FOutcome == O::Whole;
    if (whole) FPasteModel->ClearMarks();  // every piece is whole
    ShowMessageBox(QString::fromStdString(worker->FReport), whole ? QStringLiteral("確認") : QStringLiteral("注意"),
                   (whole ? MB_ICONINFORMATION : MB_ICONWARNING) | MB_OK);
  });
}

void TPastePage::PasteThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TPasteThread*>(sender);
  EndJob(FPasteJob, [this, worker] {
    if (worker->FSucceeded) {
      // A second line says what a checked join checked.
      QString done = QStringLiteral("ファイルの結合か完了しました。");
      if (!worker->FCheckedLine.empty()) done += QStringLiteral("\r\n") + QString::fromStdString(worker->FCheckedLine);
      ShowMessageBox(done, QStringLiteral("確認"), MB_ICONINFORMATION | MB_OK);
      auto refresh = qScopeGuard([this] { UpdateStatusBar(); });
      ClearPasteList();  // every row, those added during the join included
    } else {
      // A failure the worker had no message for (a source that could not be
      // read, a target that could not be replaced) ended it: its cause first.
      FPasteModel->SetMarks(worker->FMarkedRows);
      if (!worker->FatalError().empty()) ShowError(QString::fromStdString(worker->FatalError()));
      ShowMessageBox(QStringLiteral("ファイルの結合を行いませんでした。"), QStringLiteral("注意"),
                     MB_ICONWARNING | MB_OK);
    }
  });
}
