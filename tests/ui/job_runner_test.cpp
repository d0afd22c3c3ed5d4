// The job runner that both pages start and end their jobs with: the order of
// its steps from the lock to the unlock, and what it undoes when a step fails.
// A page here is a recorder: it logs each step the runner asks of it.

#include <QtTest>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Main.h"
#include "NowCut.h"
#include "workers/Thread.h"
#include "WindowThread.h"

using namespace tavrin;

namespace {

// A worker with nothing to do, which says when it is freed.
class TLoggedThread final : public TThread {
public:
  explicit TLoggedThread(QStringList& log) : TThread(WindowThread()), FLog(log) { FreeOnTerminate = true; }
  ~TLoggedThread() override { FLog << "worker freed"; }

protected:
  void Execute() override {}

private:
  QStringList& FLog;
};

// A page whose every step is logged; its dialog is a real progress dialog.
class TLoggedPage {
public:
  QStringList Log;
  QWidget Owner;
  TdlgNowCut* Dialog = nullptr;
  TJobPage Job;

  TLoggedPage() {
    Job.SetCommandsEnabled = [this](bool enabled) { Log << (enabled ? "unlock" : "lock"); };
    Job.OpenDialog = [this]() -> TProgressDialog* {
      Log << "open dialog";
      if (Dialog == nullptr) Dialog = new TdlgNowCut(&Owner);
      return Dialog;
    };
    Job.FreeDialog = [this] {
      Log << "free dialog";
      delete Dialog;
      Dialog = nullptr;
    };
  }
  ~TLoggedPage() { delete Dialog; }
};

}  // namespace

class JobRunnerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { WindowThread(); }

  void aJobRunsItsStepsInOneOrder() {
    TLoggedPage page;
    bool dialogGoneInReport = false;
    page.Job.OnEnd = [&](TThread*) {
      page.Log << "end event";
      EndJob(page.Job, [&] {
        page.Log << "report";
        dialogGoneInReport = page.Dialog == nullptr;
      });
    };
    TProgressDialog* handedOver = nullptr;
    TThread* made = nullptr;
    StartJob(page.Job, [&](TProgressDialog& dialog) {
      page.Log << "make worker";
      handedOver = &dialog;
      auto worker = std::make_unique<TLoggedThread>(page.Log);
      made = worker.get();
      return worker;
    });
    // Started: the worker has the page's dialog and the dialog the worker,
    // for Abort; the end cannot come before this thread runs its events.
    QCOMPARE(page.Log, QStringList({"lock", "open dialog", "make worker"}));
    QVERIFY(page.Dialog != nullptr);
    QCOMPARE(handedOver, static_cast<TProgressDialog*>(page.Dialog));
    QCOMPARE(page.Dialog->FThread, made);
    QVERIFY(page.Dialog->isVisible());
    QVERIFY(!page.Dialog->isModal());

    QTRY_VERIFY(page.Log.contains("worker freed"));
    QCOMPARE(page.Log, QStringList({"lock", "open dialog", "make worker", "end event", "free dialog", "report",
                                    "unlock", "worker freed"}));
    QVERIFY(dialogGoneInReport);
  }

  void aFailedStartIsUndone() {
    TLoggedPage page;
    page.Job.OnEnd = [&](TThread*) { page.Log << "end event"; };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, StartJob(page.Job, [&](TProgressDialog&) -> std::unique_ptr<TThread> {
                               page.Log << "make worker";
                               throw std::runtime_error("no worker");
                             }));
    QCOMPARE(page.Log, QStringList({"lock", "open dialog", "make worker", "free dialog", "unlock"}));
    QCOMPARE(page.Dialog, nullptr);
    // No end event comes later.
    QTest::qWait(50);
    QVERIFY(!page.Log.contains("end event"));
  }

  void aFailedReportStillUnlocks() {
    TLoggedPage page;
    page.Job.OpenDialog();
    page.Log.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, EndJob(page.Job, [&] {
                               page.Log << "report";
                               throw std::runtime_error("box failed");
                             }));
    QCOMPARE(page.Log, QStringList({"free dialog", "report", "unlock"}));
    QCOMPARE(page.Dialog, nullptr);
  }
};

QTEST_MAIN(JobRunnerTest)
#include "job_runner_test.moc"
