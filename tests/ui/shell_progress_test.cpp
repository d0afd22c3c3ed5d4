// The progress dialogs and the worker-to-window calls: a dialog that refuses
// to close, Abort by click, Esc and Enter, a question that hides and re-shows
// its dialog and hands the answer back to a waiting worker thread, and the
// real application-modal box with Qt's Japanese button texts.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Application.h"
#include "Dialogs.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "Thread.h"
#include "WindowThread.h"
#include "WorkerPorts.h"
#include "support/DialogScript.h"

using tavrin::test::TDialogScript;
using tavrin::test::TModalScript;

namespace {

// A worker that is never started: only its stop request is looked at.
class TIdleThread final : public tavrin::TThread {
public:
  TIdleThread() : TThread(tavrin::WindowThread()) {}

protected:
  void Execute() override {}
};

std::unique_ptr<TProgressDialog> MakeDialog(bool cut, QWidget* owner) {
  if (cut) return std::make_unique<TdlgNowCut>(owner);
  return std::make_unique<TdlgNowPaste>(owner);
}

// Runs `call` on a worker thread, which waits for it to come back.
class TWorker {
public:
  explicit TWorker(std::function<void()> call)
      : FThread([this, call = std::move(call)] {
          call();
          Done = true;
        }) {}
  ~TWorker() { FThread.join(); }
  std::atomic<bool> Done{false};

private:
  std::thread FThread;
};

}  // namespace

class ShellProgressTest : public QObject {
  Q_OBJECT

  QWidget FOwner;

private slots:
  void initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    tavrin::WindowThread();
    // The program's own start-up step, as app/main.cpp runs it.
    QVERIFY(tavrin::InstallQtTranslations());
    FOwner.resize(400, 300);
    FOwner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&FOwner));
  }

  void textsAndRefusedClose_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("atStart");
    QTest::newRow("split") << true << "分割" << "ファイルを分割しています...";
    QTest::newRow("join") << false << "結合" << "ファイルを結合しています...";
  }

  void textsAndRefusedClose() {
    QFETCH(bool, cut);
    QFETCH(QString, caption);
    QFETCH(QString, atStart);
    auto dialog = MakeDialog(cut, &FOwner);
    QCOMPARE(dialog->parentWidget(), &FOwner);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->lblMessage->text(), atStart);
    QCOMPARE(dialog->btnAbort->text(), QString("中止(&A)"));
    QVERIFY(!dialog->isModal());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(!dialog->close());  // the close box, Alt+F4 and the system menu all end here
    QVERIFY(dialog->isVisible());
    QVERIFY(FOwner.isEnabled());  // not modal: the main window stays usable
  }

  void abortStopsTheWorker_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("key");  // 0: a click on Abort
    QTest::addColumn<QString>("afterAbort");
    const QString cutText = "ファイルの分割を中断しています...";
    const QString pasteText = "ファイルの結合を中断しています...";
    QTest::newRow("split click") << true << 0 << cutText;
    QTest::newRow("split Esc") << true << int{Qt::Key_Escape} << cutText;
    QTest::newRow("split Enter") << true << int{Qt::Key_Return} << cutText;
    QTest::newRow("join Esc") << false << int{Qt::Key_Escape} << pasteText;
    QTest::newRow("join keypad Enter") << false << int{Qt::Key_Enter} << pasteText;
  }

  void abortStopsTheWorker() {
    QFETCH(bool, cut);
    QFETCH(int, key);
    QFETCH(QString, afterAbort);
    auto dialog = MakeDialog(cut, &FOwner);
    TIdleThread worker;
    dialog->FThread = &worker;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    for (int press = 0; press < 2; ++press) {  // a second press repeats the same steps
      if (key == 0)
        QTest::mouseClick(dialog->btnAbort, Qt::LeftButton);
      else
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(key));
      QVERIFY(worker.Terminated());
      QCOMPARE(dialog->lblMessage->text(), afterAbort);
      QVERIFY(dialog->isVisible());
      QVERIFY(dialog->btnAbort->isEnabled());
    }
    dialog->SetMessage("data.003");  // a later progress line replaces the stopping text
    QCOMPARE(dialog->lblMessage->text(), QString("data.003"));
  }

  void aQuestionHidesTheDialogAndAnswersTheWaitingWorker_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("scripted");
    QTest::newRow("overwrite, yes") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{tavrin::IDYES};
    QTest::newRow("overwrite, no") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{tavrin::IDNO};
    QTest::newRow("disk change, cancel") << unsigned{tavrin::MB_ICONINFORMATION | tavrin::MB_OKCANCEL}
                                         << int{tavrin::IDCANCEL};
    QTest::newRow("error") << unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK} << int{tavrin::IDOK};
  }

  void aQuestionHidesTheDialogAndAnswersTheWaitingWorker() {
    QFETCH(unsigned, flags);
    QFETCH(int, scripted);
    TDialogScript script;
    script.Boxes.Answers = {scripted};
    auto cutDialog = MakeDialog(true, &FOwner);
    auto pasteDialog = MakeDialog(false, &FOwner);
    cutDialog->show();
    pasteDialog->show();
    const QPoint where = cutDialog->pos();
    bool cutShownDuringBox = true, pasteShownDuringBox = false;
    script.Boxes.WhileOpen = [&](const tavrin::test::TShownBox&) {
      cutShownDuringBox = cutDialog->isVisible();
      pasteShownDuringBox = pasteDialog->isVisible();
    };

    std::atomic<int> answer{0};
    tavrin::IProgressView* view = cutDialog.get();
    {
      TWorker worker([&] {
        tavrin::WindowThread().RunAndWait([&] {
          view->HideView();
          answer = view->MessageBox("data.001", "確認", flags);
          view->ShowView();
        });
      });
      QTRY_VERIFY(worker.Done);
    }
    QCOMPARE(answer.load(), scripted);
    QCOMPARE(script.Boxes.Shown.size(), std::size_t{1});
    QCOMPARE(script.Boxes.Shown[0].Flags, flags);
    QVERIFY(!cutShownDuringBox);       // hidden while the box is open
    QVERIFY(pasteShownDuringBox);      // the other job's dialog stays
    QVERIFY(cutDialog->isVisible());   // and shown again afterwards
    QCOMPARE(cutDialog->pos(), where);
  }

  void aFailureOnTheWindowThreadIsThrownInTheWorker() {
    std::string caught;
    {
      TWorker worker([&] {
        try {
          tavrin::WindowThread().RunAndWait([] { throw std::runtime_error("disk gone"); });
        } catch (const std::runtime_error& failure) {
          caught = failure.what();
        }
      });
      QTRY_VERIFY(worker.Done);
    }
    QCOMPARE(QString::fromStdString(caught), QString("disk gone"));
  }

  void postRunsLaterOnTheWindowThread() {
    std::atomic<bool> ran{false};
    std::thread::id where;
    {
      TWorker worker([&] {
        tavrin::WindowThread().Post([&] {
          where = std::this_thread::get_id();
          ran = true;
        });
      });
      QTRY_VERIFY(worker.Done);
    }
    QTRY_VERIFY(ran);
    QVERIFY(where == std::this_thread::get_id());
  }

  void realBoxHasJapaneseButtonsAndAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("key");  // what the user presses
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes/no, Esc") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO} << int{Qt::Key_Escape}
                                 << "いいえ" << int{tavrin::IDNO};
    QTest::newRow("yes/no, Return") << unsigned{tavrin::MB_ICONQUESTION | tavrin::MB_YESNO}
                                    << int{Qt::Key_Return} << "はい" << int{tavrin::IDYES};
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
      QTest::keyClick(&box, static_cast<Qt::Key>(key));
    });
    const int answer = tavrin::ShowMessageBox("data.001 を保存します。", "確認", flags);
    QCOMPARE(answer, expected);
    QCOMPARE(caption, QString("確認"));
    QVERIFY(modal);
    QVERIFY2(buttons.join('|').contains(buttonText), qPrintable(buttons.join('|')));
  }
};

QTEST_MAIN(ShellProgressTest)
#include "shell_progress_test.moc"
