// Names that are no UTF-8 (Shift_JIS names from old media): dropped, they
// keep their bytes on both pages up to the workers; handed back decoded by a
// file dialog, their bytes are lost and the name is refused, never taken for
// the look-alike file whose name is the decoded text ("bad\uFFFD.bin").

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "Main.h"
#include "sets/MyData.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "PasteListModel.h"
#include "StatusBar.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"
#include "support/Drops.h"
#include "support/Scratch.h"

using tavrin::test::TDialogScript;
using tavrin::test::SendDrop;
using tavrin::test::TScratch;

namespace {

// A drop as a file manager sends it: a text/uri-list of percent-encoded bytes.
void DropNative(QWidget* window, const std::vector<std::string>& paths) {
  QByteArray list;
  for (const std::string& path : paths)
    list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
  QMimeData mime;
  mime.setData("text/uri-list", list);
  SendDrop(window, mime);
}

QString Refusal(const QString& name) {
  return QStringLiteral("エラー: ファイル名「%1」は文字コードを正しく読み取れないため使用できません。").arg(name);
}

}  // namespace

class ShellNamesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TScratch> FDir;
  std::unique_ptr<TDialogScript> FScript;
  std::unique_ptr<TfrmMain> FWindow;
  std::string FFolder;  // the scratch folder, native
  std::string FBad;     // ".../bad\xff.bin", 3,000,000 bytes
  QByteArray FBadBytes;
  QString FLost;        // what a Qt dialog hands back for FBad: ".../bad\uFFFD.bin"
  QByteArray FDecoyBytes;

  // `name` with 0xFF in place of "#", native, in the scratch folder.
  std::string BadName(const char* name) const {
    std::string path = FFolder + "/" + name;
    path[path.find('#')] = '\xff';
    return path;
  }

private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void init() {
    FDir = std::make_unique<TScratch>();
    QVERIFY(FDir->IsValid());
    FFolder = QFile::encodeName(FDir->Path()).toStdString();
    FBad = BadName("bad#.bin");
    FBadBytes = TScratch::SampleBytes(3000000);
    QVERIFY(TScratch::WriteNative(FBad, FBadBytes));
    FLost = QFile::decodeName(QByteArray::fromStdString(FBad));
    QVERIFY(FLost.contains(QChar::ReplacementCharacter));
    // The look-alike beside it: a valid name that reads as the lost one.
    FDecoyBytes = "decoy";
    QCOMPARE(FDir->MakeFile(QStringLiteral("bad\uFFFD.bin"), FDecoyBytes), FLost);
    FScript = std::make_unique<TDialogScript>();
    FWindow = std::make_unique<TfrmMain>();
    FWindow->show();
  }

  void cleanup() {
    if (FWindow) QTRY_VERIFY_WITH_TIMEOUT(FWindow->tabCut->btnCut->isEnabled() && FWindow->tabPaste->btnPaste->isEnabled(), 20000);
    FWindow.reset();
    FScript.reset();
    FDir.reset();
  }

  void droppedOnTheSplitPageTheFileItself() {
    TfrmMain& w = *FWindow;
    DropNative(&w, {FBad});
    QTRY_COMPARE(w.tabCut->FSourceFile, FBad);
    QCOMPARE(tavrin::FileSizeOf(w.tabCut->FSourceFile), std::int64_t{3000000});
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 3);  // 3,000,000 bytes at 1.44 MB, not the decoy's one piece
    QCOMPARE(w.tabCut->lvCut->model()->index(0, 0).data().toString(), QStringLiteral("bad\uFFFD.000"));
    QVERIFY2(FScript->Boxes.Shown.empty(), qPrintable(FScript->BoxLog().join('\n')));
  }

  void droppedOnTheJoinPageAddedAndJoined() {
    TfrmMain& w = *FWindow;
    w.PageControl->setCurrentWidget(w.tabPaste);
    const QString other = FDir->MakeFile("other.bin", "tail");
    DropNative(&w, {FBad, QFile::encodeName(other).toStdString()});
    QTRY_COMPARE(w.tabPaste->PasteCount(), 2);
    const tavrin::TPasteListModel& model = *w.tabPaste->FPasteModel;
    QCOMPARE(model.Row(0).File.Path, FBad);
    QCOMPARE(model.CellText(0, 0), QStringLiteral("bad\uFFFD"));
    QCOMPARE(model.CellText(0, 3), QStringLiteral("3,000,000バイト"));
    QCOMPARE(w.StatusBar->PanelText(1), QStringLiteral("2 ファイル"));

    const QString target = FDir->PathOf("joined.bin");
    FScript->SaveFiles = {target};
    w.tabPaste->btnPaste->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.tabPaste->btnPaste->isEnabled() && dlgNowPaste == nullptr, 20000);
    QCOMPARE(FScript->BoxLog(), QStringList{"確認: ファイルの結合か完了しました。"});
    QVERIFY(TScratch::ReadFile(target) == FBadBytes + "tail");
    QCOMPARE(TScratch::ReadFile(FLost), FDecoyBytes);
  }

  void lostNameFromADialogIsRefused_data() {
    QTest::addColumn<QString>("dialog");
    for (const char* dialog : {"add", "numbered set", "open", "folder", "join target", "batch file"})
      QTest::newRow(dialog) << dialog;
  }

  void lostNameFromADialogIsRefused() {
    QFETCH(QString, dialog);
    TfrmMain& w = *FWindow;
    const QString good = FDir->MakeSample("good.bin", 100);
    QString lost = FLost;  // the name the dialog hands back

    if (dialog == "add" || dialog == "numbered set") {
      w.PageControl->setCurrentWidget(w.tabPaste);
      FScript->OpenFiles = {dialog == "add" ? QStringList{FLost, good} : QStringList{FLost}};
      (dialog == "add" ? w.tabPaste->mnuAdd : w.tabPaste->mnuAddSet)->trigger();
      QCOMPARE(w.tabPaste->PasteCount(), dialog == "add" ? 1 : 0);  // the good one only, never the decoy
      if (dialog == "add") QCOMPARE(w.tabPaste->FPasteModel->CellText(0, 0), QStringLiteral("good"));
    } else if (dialog == "open") {
      FScript->OpenFiles = {{FLost}};
      w.tabCut->btnCutOpen->click();
      QVERIFY(w.tabCut->FSourceFile.empty());
      QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 0);
    } else if (dialog == "folder") {
      QVERIFY(::mkdir(BadName("out#").c_str(), 0700) == 0);
      lost = FDir->MakeFolder(QStringLiteral("out\uFFFD"));
      w.tabCut->SetCutSource(QFile::encodeName(good).toStdString());
      FScript->Folders = {lost};
      w.tabCut->btnCut->click();
      QVERIFY(dlgNowCut == nullptr);  // no split started
      QVERIFY(QDir(lost).isEmpty());
    } else if (dialog == "join target") {
      w.PageControl->setCurrentWidget(w.tabPaste);
      w.tabPaste->AddPasteFile(QFile::encodeName(good).toStdString());
      FScript->SaveFiles = {FLost};
      w.tabPaste->btnPaste->click();
      QVERIFY(dlgNowPaste == nullptr);  // no join started
    } else if (dialog == "batch file") {
      QVERIFY(TScratch::WriteNative(BadName("batch#.bat"), "old"));
      lost = FDir->MakeFile(QStringLiteral("batch\uFFFD.bat"), FDecoyBytes);
      const QString out = FDir->MakeFolder("out");
      w.tabCut->SetCutSource(QFile::encodeName(good).toStdString());
      FScript->Folders = {out};
      FScript->SaveFiles = {lost};
      w.tabCut->btnCut->click();
      QTRY_VERIFY_WITH_TIMEOUT(w.tabCut->btnCut->isEnabled() && dlgNowCut == nullptr, 20000);
      QCOMPARE(FScript->Boxes.Shown.size(), 2u);  // the split's question (Yes), then the refusal
      QCOMPARE(TScratch::ReadFile(lost), FDecoyBytes);
    }

    QCOMPARE(FScript->BoxLog().value(FScript->BoxLog().size() - 1), Refusal(lost));
    QCOMPARE(FScript->Boxes.Shown.back().Flags, unsigned(tavrin::MB_ICONERROR | tavrin::MB_OK));
    QCOMPARE(TScratch::ReadFile(FLost), FDecoyBytes);  // the look-alike untouched
    QVERIFY(w.tabCut->btnCut->isEnabled() && w.tabPaste->btnPaste->isEnabled());
  }

  void manyLostNamesInOneBox() {
    const QStringList names = {"a\uFFFD", "b\uFFFD", "c\uFFFD", "d\uFFFD", "e\uFFFD", "f\uFFFD",
                               "g\uFFFD", "h\uFFFD", "i\uFFFD", "j\uFFFD", "k\uFFFD", "l\uFFFD"};
    FWindow->PageControl->setCurrentWidget(FWindow->tabPaste);
    FScript->OpenFiles = {names};
    FWindow->tabPaste->btnAdd->click();
    QCOMPARE(FScript->Boxes.Shown.size(), 1u);
    const QStringList lines = FScript->Boxes.Shown[0].Text.split("\r\n");
    QCOMPARE(lines.size(), 11);  // ten names, then the count of the rest
    QVERIFY(lines[9].contains(QStringLiteral("「j\uFFFD」")));
    QCOMPARE(lines[10], QStringLiteral("ほか 2 個のファイル名も使用できません。"));
    QCOMPARE(FWindow->tabPaste->PasteCount(), 0);
  }
};

QTEST_MAIN(ShellNamesTest)
#include "shell_names_test.moc"
