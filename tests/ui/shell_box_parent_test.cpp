// A split and a join at once: the end box of one job stays open while the
// other job ends and frees its progress dialog. Real workers on small files,
// real message boxes, the main window shown.
//
// To place the second job's end inside the first job's box every time, the
// second job is started at the moment the first job's end frees its progress
// dialog, just before the first job's box is made; that job's progress dialog
// is then the active window while the box is made, as it is for a user who
// started it and left it in front. Its worker runs and ends inside the box's
// modal loop.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "Main.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using tavrin::test::TDialogScript;
using tavrin::test::TScratch;
using tavrin::test::TShownBox;

namespace {

// The end box of the one-piece split into `out`, with its checksum files.
QString SplitQuestion(const QString& out) {
  return QStringLiteral("確認: ファイルの分割か完了しました。\r\n1 個の分割したファイルを「") + out +
         QStringLiteral("」に作成しました。\r\nチェックサムファイル「source.sha256」「source.crc」も作成しました。\r\n"
                        "分割したファイルを結合するためにバッチファイルを作成しますか。");
}
const QString BatchDone = QStringLiteral(
    "確認: バッチファイルを作成しました。\r\n作成したバッチファイルと分割したファイルを同じフォルダに置いて"
    "実行すればファイルを結合できます。\r\nLinux や macOS で結合するシェルスクリプト「source.sh」も作成しました。");
const QString JoinDone = QStringLiteral("確認: ファイルの結合か完了しました。");

bool SplitIdle(const TfrmMain& w) { return w.tabCut->btnCut->isEnabled() && dlgNowCut == nullptr; }
bool JoinIdle(const TfrmMain& w) { return w.tabPaste->btnPaste->isEnabled() && dlgNowPaste == nullptr; }

}  // namespace

class ShellBoxParentTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TScratch> FDir;
  std::unique_ptr<TDialogScript> FScript;
  std::unique_ptr<TfrmMain> FWindow;
  QString FOut, FTarget, FBatch;
  QByteArray FSource, FPieces;

  // A window with a source on the split page and two pieces on the join
  // page; the folder browser gives "out", the save dialogs the join's target
  // and then the batch file.
  void SetUpBothPages() {
    TfrmMain& w = *FWindow;
    FOut = FDir->MakeFolder("out");
    FSource = TScratch::SampleBytes(3000);
    w.tabCut->SetCutSource(FDir->MakeFile("source.bin", FSource).toStdString());
    const QByteArray a(700, 'a'), b(300, 'b');
    FPieces = a + b;
    w.tabPaste->AddPasteFiles({FDir->MakeFile("a.000", a).toStdString(), FDir->MakeFile("a.001", b).toStdString()});
    FTarget = FDir->PathOf("joined.bin");
    FBatch = FOut + "/source.bat";
    FScript->Folders = {FOut};
    FScript->ShowRealBoxes();
  }

  void CheckBothJobsDone() {
    TfrmMain& w = *FWindow;
    QCOMPARE(TScratch::ReadFile(FTarget), FPieces);
    QCOMPARE(TScratch::ReadFile(FOut + "/source.000"), FSource);
    QCOMPARE(TScratch::ReadFile(FBatch), QByteArray("copy /b \"source.000\" \"source.bin\"\r\n"));
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(w.tabPaste->PasteCount(), 0);
    // Every box belonged to the main window, never to a progress dialog.
    for (const TShownBox& box : FScript->Boxes.Shown)
      QVERIFY2(box.ParentName == w.objectName(), qPrintable(box.Text + " had the parent " + box.ParentName));
  }

private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void init() {
    FDir = std::make_unique<TScratch>();
    QVERIFY(FDir->IsValid());
    FScript = std::make_unique<TDialogScript>();
    FWindow = std::make_unique<TfrmMain>();
    FWindow->show();
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  }

  void cleanup() {
    if (FWindow) QTRY_VERIFY_WITH_TIMEOUT(SplitIdle(*FWindow) && JoinIdle(*FWindow), 20000);
    FWindow.reset();
    FScript.reset();
    FDir.reset();
  }

  void splitQuestionStaysOpenWhileAJoinEnds() {
    TfrmMain& w = *FWindow;
    SetUpBothPages();
    FScript->SaveFiles = {FTarget, FBatch};
    // The split's question waits for the join's end.
    FScript->Boxes.Hold = [&w, question = SplitQuestion(FOut)](const TShownBox& box) {
      return box.Caption + ": " + box.Text == question && !JoinIdle(w);
    };
    bool joinStarted = false;

    w.tabCut->btnCut->click();
    QVERIFY(dlgNowCut != nullptr);
    connect(dlgNowCut, &QObject::destroyed, &w, [&] {
      w.PageControl->setCurrentWidget(w.tabPaste);
      w.tabPaste->btnPaste->click();
      QVERIFY(dlgNowPaste != nullptr);
      QApplication::setActiveWindow(dlgNowPaste);
      joinStarted = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(joinStarted && SplitIdle(w) && JoinIdle(w), 20000);

    // The join ended and was answered inside the split's question; the batch
    // offer went on after it.
    QCOMPARE(FScript->BoxLog(), QStringList({JoinDone, SplitQuestion(FOut), BatchDone}));
    CheckBothJobsDone();
  }

  void joinBoxStaysOpenWhileASplitEnds() {
    TfrmMain& w = *FWindow;
    SetUpBothPages();
    FScript->SaveFiles = {FTarget, FBatch};
    FScript->Boxes.Hold = [&w](const TShownBox& box) {
      return box.Caption + ": " + box.Text == JoinDone && !SplitIdle(w);
    };
    bool splitStarted = false;

    w.PageControl->setCurrentWidget(w.tabPaste);
    w.tabPaste->btnPaste->click();
    QVERIFY(dlgNowPaste != nullptr);
    connect(dlgNowPaste, &QObject::destroyed, &w, [&] {
      w.PageControl->setCurrentWidget(w.tabCut);
      w.tabCut->btnCut->click();
      QVERIFY(dlgNowCut != nullptr);
      QApplication::setActiveWindow(dlgNowCut);
      splitStarted = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(splitStarted && SplitIdle(w) && JoinIdle(w), 20000);

    // The split ended, asked and made its batch file inside the join's box.
    QCOMPARE(FScript->BoxLog(), QStringList({SplitQuestion(FOut), BatchDone, JoinDone}));
    CheckBothJobsDone();
  }
};

QTEST_MAIN(ShellBoxParentTest)
#include "shell_box_parent_test.moc"
