// The progress dialogs and the worker-to-window calls: a dialog that refuses
// to close, Abort by click, Esc and Enter, the progress bar with the bytes
// done and the time left, a question that hides and re-shows its dialog and
// hands the answer back to a waiting worker thread, and the real
// application-modal box with Qt's Japanese button texts.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "Dialogs.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "NowRepair.h"
#include "workers/Thread.h"
#include "WindowThread.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"

using tavrin::test::TDialogScript;
using tavrin::test::TModalScript;

namespace {

// A worker that is never started: only its stop request is looked at.
class TIdleThread final : public tavrin::TThread {
public:
  // The base is bound to the window-thread object, but the worker is never started, so Execute
  // never runs and Terminated() changes only through the Abort path under test.
  TIdleThread() : TThread(tavrin::WindowThread()) {}

protected:
  void Execute() override {}
};

// The dialog of each job: the split's, the join's (verify's too), the repair's.
enum TJob { Split, Join, Repair };
// An int rather than TJob so it can come straight from a QFETCH column; any value other than Split
// or Repair, Join included, gives the join dialog. The returned pointer owns the dialog and
// deletes it at the end of each test, while FOwner lives on.
std::unique_ptr<TProgressDialog> MakeDialog(int job, QWidget* owner) {
  if (job == Split) return std::make_unique<TdlgNowCut>(owner);
  if (job == Repair) return std::make_unique<TdlgNowRepair>(owner);
  return std::make_unique<TdlgNowPaste>(owner);
}

// Counts the layout requests that reach a widget.
class TLayoutRequests final : public QObject {
public:
  // The number of LayoutRequest events seen since the filter was installed.
  int Count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++Count;
    // Returning false lets every event go on to the widget, so counting changes nothing about its
    // layout.
    return false;
  }
};

// Runs `call` on a worker thread, which waits for it to come back.
class TWorker {
public:
  // The thread starts inside the constructor. Done is declared before FThread, so it is already
  // initialised when the thread first writes it; keep that member order.
  explicit TWorker(std::function<void()> call)
      : FThread([this, call = std::move(call)] {
          call();
          Done = true;
        }) {}
  // Joining here makes each test's scoped block wait for the worker, so the locals the call
  // captured by reference outlive it.
  ~TWorker() { FThread.join(); }
  std::atomic<bool> Done{false};

private:
  std::thread FThread;
};

}  // namespace

// Each dialog is parented to FOwner, one window shown for the whole run, and is deleted by its
// test.
class ShellProgressTest : public QObject {
  Q_OBJECT

  QWidget FOwner;

private slots:
  void initTestCase() {
    // Dialogs are hidden and closed over and over; this keeps Qt from ending the application when
    // no window is left.
    QApplication::setQuitOnLastWindowClosed(false);
    // Called first from the test's main thread, the thread on which
    // postAndReportDoNotWaitForTheWindow later expects posted calls to run.
    tavrin::WindowThread();
    // The program's own start-up step, as app/main.cpp runs it.
    QVERIFY(tavrin::InstallQtTranslations());
    FOwner.resize(400, 300);
    FOwner.show();
    // Dialogs are shown only after their owner is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&FOwner));
  }

  void textsAndRefusedClose_data() {
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("atStart");
    QTest::newRow("split") << int{Split} << "分割" << "ファイルを分割しています...";
    QTest::newRow("join") << int{Join} << "結合" << "ファイルを結合しています...";
    QTest::newRow("repair") << int{Repair} << "修復" << "ファイルを修復しています...";
  }

  void textsAndRefusedClose() {
    QFETCH(int, job);
    QFETCH(QString, caption);
    QFETCH(QString, atStart);
    auto dialog = MakeDialog(job, &FOwner);
    QCOMPARE(dialog->parentWidget(), &FOwner);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->lblMessage->text(), atStart);
    QCOMPARE(dialog->btnAbort->text(), QString("中止(&A)"));
    QVERIFY(!dialog->isModal());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // close() returning false means the close was refused and the dialog stays up.
    QVERIFY(!dialog->close());  // the close box, Alt+F4 and the system menu all end here
    QVERIFY(dialog->isVisible());
    QVERIFY(FOwner.isEnabled());  // not modal: the main window stays usable
  }

  void abortStopsTheWorker_data() {
    QTest::addColumn<int>("job");
    // Esc, Return and keypad Enter are each expected to act exactly as a click on Abort.
    QTest::addColumn<int>("key");  // 0: a click on Abort
    QTest::addColumn<QString>("afterAbort");
    const QString cutText = "ファイルの分割を中断しています...";
    const QString pasteText = "ファイルの結合を中断しています...";
    QTest::newRow("split click") << int{Split} << 0 << cutText;
    QTest::newRow("split Esc") << int{Split} << int{Qt::Key_Escape} << cutText;
    QTest::newRow("split Enter") << int{Split} << int{Qt::Key_Return} << cutText;
    QTest::newRow("join Esc") << int{Join} << int{Qt::Key_Escape} << pasteText;
    QTest::newRow("join keypad Enter") << int{Join} << int{Qt::Key_Enter} << pasteText;
    QTest::newRow("repair click") << int{Repair} << 0 << QString("ファイルの修復を中断しています...");
  }

  void abortStopsTheWorker() {
    QFETCH(int, job);
    QFETCH(int, key);
    QFETCH(QString, afterAbort);
    auto dialog = MakeDialog(job, &FOwner);
    TIdleThread worker;
    // Gives Abort a thread to ask to stop; worker.Terminated() then shows whether the request
    // arrived.
    dialog->FThread = &worker;
    dialog->show();
    // Key clicks only reach the dialog once it is the active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    for (int press = 0; press < 2; ++press) {  // a second press repeats the same steps
      if (key == 0)
        QTest::mouseClick(dialog->btnAbort, Qt::LeftButton);
      else
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(key));
      QVERIFY(worker.Terminated());
      QCOMPARE(dialog->lblMessage->text(), afterAbort);
      QVERIFY(dialog->isVisible());
      // Abort stays enabled, so a second press is possible and must not fail.
      QVERIFY(dialog->btnAbort->isEnabled());
    }
    dialog->SetMessage("data.003");  // a later progress line replaces the stopping text
    QCOMPARE(dialog->lblMessage->text(), QString("data.003"));
  }

  void progressRowsFitBetweenTheMessageAndAbort_data() {
    QTest::addColumn<int>("job");
    QTest::newRow("split") << int{Split};
    QTest::newRow("join") << int{Join};
  }

  void progressRowsFitBetweenTheMessageAndAbort() {
    QFETCH(int, job);
    auto dialog = MakeDialog(job, &FOwner);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Top to bottom without overlap, each inside the dialog.
    const QList<QWidget*> rows = {dialog->lblMessage, dialog->pbProgress, dialog->lblBytes, dialog->lblTimeLeft,
                                  dialog->btnAbort};
    // Each row must lie inside the dialog, and its top must be below the previous row's bottom, in
    // the order listed.
    for (qsizetype i = 0; i < rows.size(); ++i) {
      QVERIFY2(dialog->rect().contains(rows[i]->geometry()), qPrintable(rows[i]->objectName()));
      if (i > 0) QVERIFY2(rows[i - 1]->geometry().bottom() < rows[i]->geometry().top(), qPrintable(rows[i]->objectName()));
    }
    // Before the worker's first update: an empty bar and no texts.
    QCOMPARE(dialog->pbProgress->value(), 0);
    QVERIFY(dialog->lblBytes->text().isEmpty());
    QVERIFY(dialog->lblTimeLeft->text().isEmpty());
    // The longest byte count fits its row.
    dialog->SetProgress(std::int64_t{999999999999}, std::int64_t{999999999999});
    QVERIFY2(dialog->lblBytes->fontMetrics().horizontalAdvance(dialog->lblBytes->text()) <= dialog->lblBytes->width(),
             qPrintable(dialog->lblBytes->text()));
  }

  // The expected texts show the rules: percent truncates (3.33 % shows 3%), and no estimate
  // appears before 1 s of elapsed time or 5 %, nor at 100 %. At 400 ms, 150,000 bytes give 375,000
  // B/s; 2,850,000 bytes left take 7.6 s, shown as 8 s.
  void progressShowsBytesPercentAndTimeLeft_data() {
    // One job's updates in order: when each comes (ms since the first), the
    // bytes done, and what the dialog then shows.
    QTest::addColumn<QList<qint64>>("atMs");
    QTest::addColumn<QList<qint64>>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QStringList>("bytesTexts");
    QTest::addColumn<QStringList>("percents");
    QTest::addColumn<QStringList>("timeLeft");
    QTest::newRow("3 MB: no estimate before 1 s or 5 %")
        << QList<qint64>{0, 200, 400, 1000, 1500}
        << QList<qint64>{0, 100000, 150000, 1457664, 3000000} << qint64{3000000}
        << QStringList{"0 / 3,000,000 バイト", "100,000 / 3,000,000 バイト", "150,000 / 3,000,000 バイト",
                       "1,457,664 / 3,000,000 バイト", "3,000,000 / 3,000,000 バイト"}
        << QStringList{"0%", "3%", "5%", "48%", "100%"}
        << QStringList{"", "", "残り約 8 秒", "残り約 2 秒", ""};
    // At 1 s and 10,000,000 bytes the rate is 10,000,000 B/s, and 990,000,000 bytes left take 99
    // s, so 1 min 39 s. At 80 s the same average rate leaves 20 s: the rate is averaged over the
    // whole elapsed time.
    QTest::newRow("slow: an estimate after 1 s at 1 %")
        << QList<qint64>{0, 800, 1000, 80000}
        << QList<qint64>{0, 8000000, 10000000, 800000000} << qint64{1000000000}
        << QStringList{"0 / 1,000,000,000 バイト", "8,000,000 / 1,000,000,000 バイト",
                       "10,000,000 / 1,000,000,000 バイト", "800,000,000 / 1,000,000,000 バイト"}
        << QStringList{"0%", "0%", "1%", "80%"}
        << QStringList{"", "", "残り約 1 分 39 秒", "残り約 20 秒"};
    // 1,000,000 bytes in 10 s is 100,000 B/s; 999,000,000 bytes left take 9,990 s, which is 2 h 46
    // min 30 s, and the seconds are dropped once hours are shown.
    QTest::newRow("hours") << QList<qint64>{0, 10000} << QList<qint64>{0, 1000000} << qint64{1000000000}
                           << QStringList{"0 / 1,000,000,000 バイト", "1,000,000 / 1,000,000,000 バイト"}
                           << QStringList{"0%", "0%"} << QStringList{"", "残り約 2 時間 46 分"};
    // 16 GiB: the bar counts in coarser units, the texts in bytes.
    QTest::newRow("over 2 GiB") << QList<qint64>{0, 2000, 4000}
                                << QList<qint64>{0, qint64{4} << 30, qint64{12} << 30} << (qint64{16} << 30)
                                << QStringList{"0 / 17,179,869,184 バイト", "4,294,967,296 / 17,179,869,184 バイト",
                                               "12,884,901,888 / 17,179,869,184 バイト"}
                                << QStringList{"0%", "25%", "75%"}
                                << QStringList{"", "残り約 6 秒", "残り約 2 秒"};
    // A zero total counts as complete: 100 % and no estimate.
    QTest::newRow("empty job") << QList<qint64>{0} << QList<qint64>{0} << qint64{0}
                               << QStringList{"0 / 0 バイト"} << QStringList{"100%"} << QStringList{""};
  }

  void progressShowsBytesPercentAndTimeLeft() {
    QFETCH(QList<qint64>, atMs);
    QFETCH(QList<qint64>, done);
    QFETCH(qint64, total);
    QFETCH(QStringList, bytesTexts);
    QFETCH(QStringList, percents);
    QFETCH(QStringList, timeLeft);
    auto dialog = MakeDialog(Split, &FOwner);
    const auto start = TProgressDialog::TClock::now();
    std::chrono::milliseconds now{0};
    // The dialog reads the test-driven time through FNow, so every elapsed time in the data is
    // exact.
    dialog->FNow = [&] { return start + now; };
    dialog->show();
    for (qsizetype i = 0; i < atMs.size(); ++i) {
      now = std::chrono::milliseconds(atMs[i]);
      dialog->SetProgress(done[i], total);
      const QString step = QString("update %1").arg(i);
      QCOMPARE(dialog->lblBytes->text(), bytesTexts[i]);
      QCOMPARE(dialog->pbProgress->text(), percents[i]);
      QCOMPARE(dialog->lblTimeLeft->text(), timeLeft[i]);
      // With 16 GiB the bar cannot count bytes in an int; whatever scale it uses, its maximum must
      // stay positive and within int.
      QVERIFY2(dialog->pbProgress->maximum() <= INT_MAX && dialog->pbProgress->maximum() > 0, qPrintable(step));
      QVERIFY2(dialog->pbProgress->value() <= dialog->pbProgress->maximum(), qPrintable(step));
    }
    QCOMPARE(dialog->lblMessage->text(), QString("ファイルを分割しています..."));  // the line is left alone
  }

  // A split's bytes line starts with the piece in hand of all of them; a
  // byte count too long for the row beside it is given in MB.
  void splitBytesLineCountsPieces_data() {
    QTest::addColumn<qint64>("pieceSize");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    // The piece in hand is done / pieceSize + 1, capped at the piece count: 3,000,000 / 1,457,664
    // is 2.06, so piece 3 of ceil(2.06) = 3.
    QTest::newRow("first piece") << qint64{1457664} << qint64{0} << qint64{3000000} << "1 / 3 個  0 / 3,000,000 バイト";
    QTest::newRow("second piece") << qint64{1457664} << qint64{1457664} << qint64{3000000}
                                  << "2 / 3 個  1,457,664 / 3,000,000 バイト";
    QTest::newRow("done") << qint64{1457664} << qint64{3000000} << qint64{3000000}
                          << "3 / 3 個  3,000,000 / 3,000,000 バイト";
    // 12 GiB / 1,457,664 is 8,839.5, so piece 8,840; 2e10 / 1,457,664 is 13,720.5, rounded up to
    // 13,721 pieces. In MB, 12 GiB / 2^20 is 12,288 and 2e10 / 2^20 truncates to 19,073.
    QTest::newRow("large, in MB") << qint64{1457664} << (qint64{12} << 30) << qint64{20000000000}
                                  << "8,840 / 13,721 個  12,288 / 19,073 MB";
  }
  void splitBytesLineCountsPieces() {
    QFETCH(qint64, pieceSize);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    auto dialog = MakeDialog(Split, &FOwner);
    dialog->FPieceSize = pieceSize;
    dialog->SetProgress(done, total);
    QCOMPARE(dialog->lblBytes->text(), text);
    QVERIFY2(dialog->lblBytes->fontMetrics().horizontalAdvance(text) <= dialog->lblBytes->width(), qPrintable(text));
  }

  void timeLeftTexts_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Under an hour, seconds round up: 0.2 s gives 1 s, and 59.5 s gives 60 s, which becomes 1
    // min.
    QTest::newRow("under a second") << 0.2 << "残り約 1 秒";
    QTest::newRow("45 s") << 45.0 << "残り約 45 秒";
    QTest::newRow("59.5 s rounds up") << 59.5 << "残り約 1 分";
    QTest::newRow("80 s") << 80.0 << "残り約 1 分 20 秒";
    // A zero minutes part is left out of the text.
    QTest::newRow("one hour") << 3600.0 << "残り約 1 時間";
    QTest::newRow("2 h 5 min") << 7500.0 << "残り約 2 時間 5 分";
    // The expected text equals 1e11 s (27,777,777 h 46.7 min, minutes truncated), so a far larger
    // estimate is expected to come out there.
    QTest::newRow("absurd") << 1e30 << "残り約 27777777 時間 46 分";
  }

  void timeLeftTexts() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TProgressDialog::TimeLeftText(seconds), text);
  }

  void timeBehindAQuestionIsNotCounted() {
    auto dialog = MakeDialog(Join, &FOwner);
    const auto start = TProgressDialog::TClock::now();
    std::chrono::milliseconds now{0};
    dialog->FNow = [&] { return start + now; };
    dialog->show();
    dialog->SetProgress(0, 4000000);
    now = std::chrono::milliseconds(500);
    // The hidden span, 0.5 s to 60.5 s, must not count: work time is 0.5 + 0.5 = 1 s, 2,000,000
    // B/s, and the 2,000,000 bytes left take 1 s.
    dialog->HideView();  // "上書きしてもよろしいですか。" waits a minute for the user
    now = std::chrono::milliseconds(60500);
    dialog->ShowView();
    now = std::chrono::milliseconds(61000);
    dialog->SetProgress(2000000, 4000000);  // half in 1 s of work
    QCOMPARE(dialog->lblTimeLeft->text(), QString("残り約 1 秒"));
  }

  void progressBarIsReadAsAProgressBarWithAValue() {
    auto dialog = MakeDialog(Split, &FOwner);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->SetProgress(750, 1000);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(dialog->pbProgress);
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(bar->text(QAccessible::Name), QString("進行状況"));
    QVERIFY(bar->valueInterface());
    const double value = bar->valueInterface()->currentValue().toDouble();
    const double maximum = bar->valueInterface()->maximumValue().toDouble();
    // Comparing the ratio holds whatever units the bar counts in.
    QCOMPARE(value / maximum, 0.75);
    QAccessibleInterface* bytes = QAccessible::queryAccessibleInterface(dialog->lblBytes);
    QCOMPARE(bytes->text(QAccessible::Name), QString("750 / 1,000 バイト"));
  }

  void updatesMoveNothing() {
    auto dialog = MakeDialog(Split, &FOwner);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QSize size = dialog->size();
    const QRect bytes = dialog->lblBytes->geometry();
    const QRect timeLeft = dialog->lblTimeLeft->geometry();
    QCoreApplication::processEvents();  // what showing it asked for
    TLayoutRequests requests;
    // Installed only after the events from showing have run, so Count sees nothing but what the
    // updates cause.
    dialog->installEventFilter(&requests);
    const auto start = TProgressDialog::TClock::now();
    std::chrono::milliseconds now{0};
    dialog->FNow = [&] { return start + now; };
    for (int i = 0; i <= 50; ++i) {
      now = std::chrono::milliseconds(200 * i);
      // The total, 50 × 98,765,431 = 4,938,271,550, is above INT_MAX, so the bar is scaled while
      // the byte text grows from one digit to many.
      dialog->SetProgress(std::int64_t{i} * 98765431, std::int64_t{50} * 98765431);
      QCoreApplication::processEvents();
    }
    // No layout request at all: growing texts must not resize the dialog or move its rows.
    QCOMPARE(requests.Count, 0);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->lblBytes->geometry(), bytes);
    QCOMPARE(dialog->lblTimeLeft->geometry(), timeLeft);
  }

  void aQuestionHidesTheDialogAndAnswersTheWaitingWorker_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("scripted");
    QTest::newRow("overwrite, yes") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{tavrin::IDYES};
    QTest::newRow("overwrite, no") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{tavrin::IDNO};
    QTest::newRow("overwrite, yes to all")
        << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESALLNO} << int{tavrin::IDYESTOALL};
    QTest::newRow("disk change, cancel") << unsigned{tavrin::MB_ICONINFORMATION | tavrin::MB_OKCANCEL}
                                         << int{tavrin::IDCANCEL};
    QTest::newRow("error") << unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK} << int{tavrin::IDOK};
  }

  void aQuestionHidesTheDialogAndAnswersTheWaitingWorker() {
    QFETCH(unsigned, flags);
    QFETCH(int, scripted);
    TDialogScript script;
    script.Boxes.Answers = {scripted};
    auto cutDialog = MakeDialog(Split, &FOwner);
    auto pasteDialog = MakeDialog(Join, &FOwner);
    cutDialog->show();
    pasteDialog->show();
    const QPoint where = cutDialog->pos();
    // Both start opposite to the expected values, so the checks fail if WhileOpen never ran.
    bool cutShownDuringBox = true, pasteShownDuringBox = false;
    script.Boxes.WhileOpen = [&](const tavrin::test::TShownBox&) {
      cutShownDuringBox = cutDialog->isVisible();
      pasteShownDuringBox = pasteDialog->isVisible();
    };

    std::atomic<int> answer{0};
    tavrin::IProgressView* view = cutDialog.get();
    {
      TWorker worker([&] {
        // The worker blocks in RunAndWait while this thread runs the hide, box and show in order;
        // the box's answer is carried back through the atomic.
        tavrin::WindowThread().RunAndWait([&] {
          view->HideView();
          answer = view->MessageBox("data.001", "確認", flags);
          view->ShowView();
        });
      });
      // QTRY_VERIFY spins the event loop, which is what lets the queued call run on this thread;
      // leaving the block then joins the worker.
      QTRY_VERIFY(worker.Done);
    }
    QCOMPARE(answer.load(), scripted);
    QCOMPARE(script.Boxes.Shown.size(), std::size_t{1});
    QCOMPARE(script.Boxes.Shown[0].Flags, flags);
    QVERIFY(!cutShownDuringBox);       // hidden while the box is open
    QVERIFY(pasteShownDuringBox);      // the other job's dialog stays
    QVERIFY(cutDialog->isVisible());   // and shown again afterwards
    // Hiding and showing again must leave the dialog where it was.
    QCOMPARE(cutDialog->pos(), where);
  }

  void aFailureOnTheWindowThreadIsThrownInTheWorker() {
    std::string caught;
    {
      TWorker worker([&] {
        try {
          // The exception is raised on the window thread, yet it is caught here, in the worker
          // that waited.
          tavrin::WindowThread().RunAndWait([] { throw std::runtime_error("disk gone"); });
        } catch (const std::runtime_error& failure) {
          caught = failure.what();
        }
      });
      QTRY_VERIFY(worker.Done);
    }
    QCOMPARE(QString::fromStdString(caught), QString("disk gone"));
  }

  void postAndReportDoNotWaitForTheWindow_data() {
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("inStep");  // reports as the window tests take them
    QTest::newRow("post") << false << false;
    QTest::newRow("report") << true << false;
    QTest::newRow("report in step") << true << true;
  }

  void postAndReportDoNotWaitForTheWindow() {
    QFETCH(bool, report);
    QFETCH(bool, inStep);
    // The setting stays in force after this test, so it is reset at the end before anything else
    // checks it.
    tavrin::WindowThread().SetReportsInStep(inStep);
    std::atomic<bool> ran{false};
    std::thread::id where;
    {
      TWorker worker([&] {
        auto call = [&] {
          where = std::this_thread::get_id();
          ran = true;
        };
        if (report) {
          tavrin::WindowThread().Report(call);
        } else {
          tavrin::WindowThread().Post(call);
        }
      });
      // This thread runs no events meanwhile: only a call that waits for the
      // window keeps the worker.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inStep ? 300 : 20000);
      // Sleeping here runs no events, so a worker that finishes did so without the window thread's
      // help.
      while (!worker.Done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Post and Report return at once; with reports in step, Report waits until this thread
      // handles events.
      QCOMPARE(bool(worker.Done), !inStep);
      // Nothing ran yet, as this thread has processed no events since the call was queued.
      QVERIFY(!ran);
      // Running events here releases an in-step worker.
      QTRY_VERIFY(worker.Done);
    }
    tavrin::WindowThread().SetReportsInStep(false);
    QTRY_VERIFY(ran);
    // The queued call ran on the test's main thread, not on the worker.
    QVERIFY(where == std::this_thread::get_id());
  }

  void realBoxHasJapaneseButtonsAndAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("key");  // what the user presses, with its modifiers
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes/no, Esc") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{Qt::Key_Escape}
                                 << "いいえ" << int{tavrin::IDNO};
    QTest::newRow("yes/no, Return") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO}
                                    << int{Qt::Key_Return} << "はい" << int{tavrin::IDYES};
    // Key and modifiers are packed into one int for the data column and unpacked again with
    // fromCombined in the answerer.
    QTest::newRow("yes/all/no, Alt+A") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESALLNO}
                                       << (Qt::ALT | Qt::Key_A).toCombined() << "すべて上書き(&A)" << int{tavrin::IDYESTOALL};
    QTest::newRow("yes/all/no, Return") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESALLNO}
                                        << int{Qt::Key_Return} << "はい" << int{tavrin::IDYES};
    QTest::newRow("yes/all/no, Esc") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESALLNO}
                                     << int{Qt::Key_Escape} << "いいえ" << int{tavrin::IDNO};
    QTest::newRow("ok/cancel, Esc") << unsigned{tavrin::MB_ICONINFORMATION | tavrin::MB_OKCANCEL}
                                    << int{Qt::Key_Escape} << "キャンセル" << int{tavrin::IDCANCEL};
    QTest::newRow("ok, Esc") << unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK} << int{Qt::Key_Escape} << "OK"
                             << int{tavrin::IDOK};
  }

  void realBoxHasJapaneseButtonsAndAnswers() {
    QFETCH(unsigned, flags);
    QFETCH(int, key);
    QFETCH(QString, buttonText);
    QFETCH(int, expected);
    QStringList buttons;
    QString caption;
    bool modal = false;
    // One answerer, started before the box, polling for it.
    TModalScript<QMessageBox> answerer([&](QMessageBox& box) {
      caption = box.windowTitle();
      modal = box.windowModality() == Qt::ApplicationModal;
      for (QAbstractButton* button : box.buttons()) buttons << button->text();
      const QKeyCombination combination = QKeyCombination::fromCombined(key);
      QTest::keyClick(&box, combination.key(), combination.keyboardModifiers());
    });
    // Blocks in the box's modal loop; the answerer, already polling, reads the box and presses the
    // key that ends it.
    const int answer = tavrin::ShowMessageBox("data.001 を保存します。", "確認", flags);
    QCOMPARE(answer, expected);
    QCOMPARE(caption, QString("確認"));
    QVERIFY(modal);
    // The expected text must appear among the button texts; the joined list is printed if it does
    // not.
    QVERIFY2(buttons.join('|').contains(buttonText), qPrintable(buttons.join('|')));
  }
};

// Supplies main(): a QApplication is created before the test object and its slots run.
QTEST_MAIN(ShellProgressTest)
#include "shell_progress_test.moc"
