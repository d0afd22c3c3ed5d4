// The split job through the window: Execute, the running split, its end and
// the join batch file.

#include <atomic>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

#include "Main.h"
#include "NativePath.h"
#include "NowCut.h"
#include "workers/Thread.h"
#include "workers/WorkerPorts.h"
#include "sets/MyData.h"
#include "support/DialogScript.h"
#include "support/Drops.h"
#include "support/ReportsInStep.h"
#include "support/Scratch.h"
#include "split/OwnSet.h"
#include "split/PiecePlan.h"

using namespace tavrin;
using tavrin::test::TDialogScript;
using tavrin::test::TFileDialogKind;
using tavrin::test::TScratch;
using tavrin::test::TShownBox;

namespace {

// A menu item of the window, by its name.
QAction* Item(const TfrmMain& w, const char* name) { return w.findChild<QAction*>(name); }

// The end box: what was written where, then the batch file question.
QString DoneQuestion(int pieces, const QString& folder, const QString& stem) {
  return QStringLiteral("ファイルの分割か完了しました。\r\n%1 個の分割したファイルを「%2」に作成しました。\r\n"
                        "チェックサムファイル「%3.sha256」「%3.crc」も作成しました。\r\n"
                        "分割したファイルを結合するためにバッチファイルを作成しますか。")
      .arg(pieces)
      .arg(folder, stem);
}
// The second box after a stop that left whole pieces (default No).
QString StoppedQuestion(int pieces, const QString& folder) {
  return QStringLiteral("分割先のフォルダ「%1」に、分割したファイルが %2 個残っています。"
                        "そろっていないため、これだけでは元のファイルに結合できません。\r\n削除しますか。")
      .arg(folder)
      .arg(pieces);
}
const char* const kNotSplit = "ファイルの分割を行いませんでした。";
// The progress line of the recovery stage.
const char* const kRecoveryStage = "修復用ファイルを作成しています。";

QByteArray ReadAll(const QString& path) { return TScratch::ReadFile(path); }

// The eight commands that a split locks, in their order.
QList<bool> LockSet(const TfrmMain& w) {
  return {w.tabCut->mnuCutOpen->isEnabled(), w.tabCut->mnuCut->isEnabled(),
          w.tabCut->mnuCutChecksums->isEnabled(), w.tabCut->mnuCutRecovery->menuAction()->isEnabled(),
          w.tabCut->mnuCutSize->menuAction()->isEnabled(), w.tabCut->btnCutOpen->isEnabled(),
          w.tabCut->btnCut->isEnabled(), w.tabCut->btnCutSize->isEnabled()};
}
const QList<bool> kUnlocked(8, true);
const QList<bool> kLocked(8, false);

// Waits until the split's end handler has unlocked the page.
#define WAIT_FOR_END() QTRY_VERIFY_WITH_TIMEOUT(FWindow->tabCut->btnCut->isEnabled(), 25000)

}  // namespace

class CutJobTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TfrmMain> FWindow;
  std::unique_ptr<TDialogScript> FScript;
  tavrin::test::TReportsInStep FReports;  // the tests act while a split runs
  std::unique_ptr<TScratch> FDir;
  QString FDest;
  // Free space as the test sets it, the same for every question.
  struct TScriptedRoom : tavrin::os::TSystem {
    std::atomic<std::int64_t> Free{std::int64_t(1) << 40};
    std::atomic<bool> Removable{false};
    // This many questions get Free, the later ones no room at all (-1: all).
    mutable std::atomic<int> FullAfter{-1};
    tavrin::os::TFreeSpace FreeSpace(const std::string&) const override {
      if (FullAfter.load() == 0) return {0, {}};
      if (FullAfter.load() > 0) --FullAfter;
      return {Free.load(), {}};
    }
    bool IsRemovable(const std::string& folder) const override {
      return Removable.load() || tavrin::os::TSystem::IsRemovable(folder);
    }
  } FRoom;
  // Runs `action` on the window thread inside the report that shows `line`
  // in the split's dialog, while the worker waits for that report
  // (TReportsInStep): whatever it changes, the worker meets it right after.
  // The label's tooltip change, which SetMessage sends at once, is the sign.
  class TAtLine final : public QObject {
  public:
    TAtLine(QString line, std::function<void()> action) : FLine(std::move(line)), FAction(std::move(action)) {
      dlgNowCut->lblMessage->installEventFilter(this);
    }
    bool Fired = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (!Fired && event->type() == QEvent::ToolTipChange && static_cast<QWidget*>(watched)->toolTip() == FLine) {
        Fired = true;
        FAction();
      }
      return false;
    }

  private:
    QString FLine;
    std::function<void()> FAction;
  };

  QString PathOf(const QString& name) const { return FDir->PathOf(name); }
  QString Sample(const QString& name, qint64 size) const { return FDir->MakeSample(name, size); }
  static std::string Native(const QString& path) { return ToNative(path); }
  static bool WriteSample(const QString& path, qint64 size) {
    return TScratch::WriteFile(path, TScratch::SampleBytes(size));
  }
  QStringList DestFiles() const { return QDir(FDest).entryList(QDir::Files, QDir::Name); }
  std::vector<TFileDialogOptions> SaveDialogs() const { return FScript->Dialogs(TFileDialogKind::Save); }

private slots:
  void init() {
    FDir = std::make_unique<TScratch>();
    QVERIFY(FDir->IsValid());
    FDest = FDir->MakeFolder("out");
    QVERIFY(!FDest.isEmpty());
    FScript = std::make_unique<TDialogScript>();
    FScript->Folders = {FDest};
    FWindow = std::make_unique<TfrmMain>();
    frmMain = FWindow.get();
    FRoom.Free = std::int64_t(1) << 40;
    FRoom.Removable = false;
    FRoom.FullAfter = -1;
    FWindow->tabCut->FSystem = &FRoom;
  }

  void cleanup() {
    // A test that failed half-way must not leave a worker behind.
    if (FWindow && !FWindow->tabCut->btnCut->isEnabled()) {
      if (dlgNowCut && dlgNowCut->FThread) dlgNowCut->FThread->Terminate();
      QTRY_VERIFY_WITH_TIMEOUT(FWindow->tabCut->btnCut->isEnabled(), 25000);
    }
    frmMain = nullptr;
    FWindow.reset();
    FScript.reset();
    FDir.reset();
  }

  void wholeRoad() {
    TfrmMain& w = *FWindow;
    const QString source = Sample("data.bin", 3000000);
    w.tabCut->SetCutSource(Native(source));
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 3);
    Item(w, "mnu720")->trigger();
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 5);
    Item(w, "mnu144")->trigger();

    // Exactly as many free bytes as the source has are enough.
    // (one byte less is refused: the "space" row of the refusals below)
    FRoom.Free = 3000000;
    FScript->SaveFiles = {FDest + "/data.bat"};
    w.tabCut->btnCut->click();
    QCOMPARE(FScript->FolderTitles(), QStringList({"分割先のフォルダを指定してください。"}));
    QCOMPARE(LockSet(w), kLocked);
    QVERIFY(dlgNowCut != nullptr);
    WAIT_FOR_END();

    QCOMPARE(dlgNowCut, nullptr);
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(2));
    QCOMPARE(FScript->Boxes.Shown[0].Text, DoneQuestion(3, FDest, "data"));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("確認"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONINFORMATION | MB_YESNO));
    QCOMPARE(FScript->Boxes.Shown[1].Text,
             QString("バッチファイルを作成しました。\r\n作成したバッチファイルと分割したファイルを"
                     "同じフォルダに置いて実行すればファイルを結合できます。\r\n"
                     "Linux や macOS で結合するシェルスクリプト「data.sh」も作成しました。"));
    QCOMPARE(FScript->Boxes.Shown[1].Caption, QString("確認"));
    QCOMPARE(FScript->Boxes.Shown[1].Flags, unsigned(MB_ICONINFORMATION | MB_OK));

    QCOMPARE(SaveDialogs().size(), std::size_t(1));
    const TFileDialogOptions save = SaveDialogs()[0];
    QCOMPARE(save.FileName, QString("data.bat"));
    QCOMPARE(QDir(save.InitialDir).canonicalPath(), QDir(FDest).canonicalPath());
    QCOMPARE(save.Filter, QString("バッチファイル(*.bat)|*.bat|すべてのファイル(*.*)|*.*"));
    QCOMPARE(save.DefaultExt, QString("bat"));
    QVERIFY(save.OverwritePrompt);
    QCOMPARE(ReadAll(FDest + "/data.bat"),
             QByteArray("copy /b \"data.000\"+\"data.001\"+\"data.002\" \"data.bin\"\r\n"));

    const QByteArray whole = ReadAll(source);
    // The checksum files (the item is on at every start) and the script
    // beside the batch file.
    QVERIFY(w.tabCut->mnuCutChecksums->isChecked());
    QCOMPARE(DestFiles(),
             QStringList({"data.000", "data.001", "data.002", "data.bat", "data.crc", "data.sh", "data.sha256"}));
    // The script carries each piece's sum and joins into a file of its own.
    const QByteArray script = ReadAll(FDest + "/data.sh");
    for (int i = 0; i < 3; ++i) {
      const QByteArray sum = QCryptographicHash::hash(whole.mid(i * 1457664, 1457664), QCryptographicHash::Sha256).toHex();
      QVERIFY(script.contains("check " + sum + " \\\n  'data.00" + QByteArray::number(i) + "'\n"));
    }
    QVERIFY(script.contains("cat -- 'data.000' 'data.001' 'data.002' > \"$tmp\""));
    QVERIFY(script.contains("mv -f -- \"$tmp\" 'data.bin'"));
    QCOMPARE(ReadAll(FDest + "/data.000"), whole.mid(0, 1457664));
    QCOMPARE(ReadAll(FDest + "/data.001"), whole.mid(1457664, 1457664));
    QCOMPARE(ReadAll(FDest + "/data.002"), whole.mid(2 * 1457664));

    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 0);
    QCOMPARE(w.tabCut->FSplitSize, 1457664);
    QCOMPARE(LockSet(w), kUnlocked);
  }

  // Pieces from .001 through the page: the batch file, the script, the
  // checksum and recovery files all name .001 onward, and the tools that
  // read them (sh, sha256sum -c, par2 verify) agree. An old .000 of a split
  // from 0 is named with the old pieces and removed on Yes.
  void numberedFromOneRoundTrip() {
    TfrmMain& w = *FWindow;
    QVERIFY(WriteSample(FDest + "/data.000", 100));
    const QString source = Sample("data.bin", 3000000);
    Item(w, "mnuCutFromOne")->trigger();
    Item(w, "mnuRecovery1")->trigger();
    w.tabCut->SetCutSource(Native(source));
    FScript->SaveFiles = {FDest + "/data.bat"};
    FScript->Boxes.Answer = [](const TShownBox&) { return int(IDYES); };
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QStringList texts;
    for (const TShownBox& box : FScript->Boxes.Shown) texts << box.Text;
    QVERIFY2(texts.contains(QString("分割先のフォルダに、以前の分割で作られた data.000 の古い分割したファイルが 1 "
                                    "個残っています。削除しますか。")),
             qPrintable(texts.join("\n")));
    QCOMPARE(DestFiles(), QStringList({"data.001", "data.002", "data.003", "data.bat", "data.crc", "data.par2",
                                       "data.sh", "data.sha256", "data.vol0+1.par2"}));
    QCOMPARE(ReadAll(FDest + "/data.bat"),
             QByteArray("copy /b \"data.001\"+\"data.002\"+\"data.003\" \"data.bin\"\r\n"));
    const QByteArray sums = ReadAll(FDest + "/data.sha256");
    QVERIFY(sums.contains("  data.001\n") && sums.contains("  data.003\n") && !sums.contains("data.000"));

    const auto run = [this](const QString& program, const QStringList& args) {
      QProcess process;
      process.setWorkingDirectory(FDest);
      process.start(program, args);
      if (!process.waitForFinished(60000)) return -1;
      return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QCOMPARE(run("sha256sum", {"-c", "data.sha256"}), 0);
    QCOMPARE(run("par2", {"verify", "-q", "data.par2"}), 0);
    QVERIFY(QFile::remove(FDest + "/data.bin") || !QFile::exists(FDest + "/data.bin"));
    QCOMPARE(run("sh", {"data.sh"}), 0);
    QCOMPARE(ReadAll(FDest + "/data.bin"), ReadAll(source));
  }

  // The recovery submenu: its radio items, none chosen at start, and the
  // files a split with one piece's worth writes beside the pieces.
  void recoveryFiles() {
    TfrmMain& w = *FWindow;
    QStringList captions;
    for (QAction* item : w.tabCut->mnuCutRecovery->actions()) captions << item->text();
    QCOMPARE(w.tabCut->mnuCutRecovery->title(), QString("修復用ファイル(&R)"));
    QCOMPARE(captions, QStringList({"作成しない(&N)", "1 個分(&1)", "2 個分(&2)", "3 個分(&3)", "5%(&5)", "10%(&T)"}));
    QVERIFY(w.tabCut->mnuRecoveryNone->isChecked());
    // After the checksum item, before Exit.
    const QList<QAction*> file = w.tabCut->mnuCutFile->actions();
    QCOMPARE(file.indexOf(w.tabCut->mnuCutRecovery->menuAction()), file.indexOf(w.tabCut->mnuCutChecksums) + 1);

    Item(w, "mnuRecovery1")->trigger();
    QVERIFY(!w.tabCut->mnuRecoveryNone->isChecked());
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    FScript->Boxes.Answer = [](const TShownBox&) { return int(IDNO); };
    w.tabCut->btnCut->click();
    QCOMPARE(LockSet(w), kLocked);
    WAIT_FOR_END();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.001", "data.002", "data.crc", "data.par2", "data.sha256",
                                       "data.vol0+1.par2"}));
    // The end box names them, with their count and size, after the
    // checksum files' line.
    const qint64 bytes = QFileInfo(FDest + "/data.par2").size() + QFileInfo(FDest + "/data.vol0+1.par2").size();
    QCOMPARE(FScript->Boxes.Shown[0].Text,
             DoneQuestion(3, FDest, "data")
                 .replace("作成しました。\r\n分割したファイルを結合",
                          QStringLiteral("作成しました。\r\n修復用ファイル「data.par2」「data.vol0+1.par2」（2 個、%1）も"
                                         "作成しました。\r\n分割したファイルを結合")
                              .arg(QString::fromStdString(tavrin::DataSizeText(bytes)))));
    QCOMPARE(tavrin::DataSizeText(bytes), std::string("1 MB"));
    QVERIFY(Item(w, "mnuRecovery1")->isChecked());  // kept for the next split
  }

  // Abort in the recovery stage: the pieces and checksum files are whole,
  // the recovery files were not made, and the run ends there with a box of
  // its own that says so. Nothing more is asked: not the earlier split's
  // leftover piece, not the deletion of a stopped split's pieces. The batch
  // file is offered, and the page is reset, as after a whole split.
  void abortInTheRecoveryStageHasItsOwnBox() {
    TfrmMain& w = *FWindow;
    Item(w, "mnuRecovery1")->trigger();
    QVERIFY(WriteSample(FDest + "/data.003", 10));  // the last piece of an earlier, longer split
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    FScript->Boxes.Answer = [](const TShownBox&) { return int(IDNO); };
    w.tabCut->btnCut->click();
    TAtLine abort(kRecoveryStage, [] { dlgNowCut->btnAbortClick(); });
    WAIT_FOR_END();
    QVERIFY(abort.Fired);
    QCOMPARE(FScript->BoxLog(),
             QStringList{QStringLiteral("注意: ファイルの分割は完了しましたが、修復用ファイルの作成は中止しました。\r\n"
                                        "3 個の分割したファイルを「%1」に作成しました。\r\n"
                                        "チェックサムファイル「data.sha256」「data.crc」も作成しました。\r\n"
                                        "修復用ファイルは作成していません（中止しました）。\r\n"
                                        "分割したファイルを結合するためにバッチファイルを作成しますか。")
                             .arg(FDest)});
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONWARNING | MB_YESNO));
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.001", "data.002", "data.003", "data.crc", "data.sha256"}));
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(LockSet(w), kUnlocked);
  }

  // Recovery files that find no room: the error names the file with the
  // split's words for a full disk, and the end box says they were not made
  // and why.
  void recoveryFilesWithoutRoomAreNamedInTheEndBox() {
    TfrmMain& w = *FWindow;
    Item(w, "mnuRecovery1")->trigger();
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    FScript->Boxes.Answer = [](const TShownBox&) { return int(IDNO); };
    w.tabCut->btnCut->click();
    TAtLine full(kRecoveryStage, [this] { FRoom.Free = 1000; });  // the pieces took the room
    WAIT_FOR_END();
    QVERIFY(full.Fired);
    QCOMPARE(FScript->BoxLog(),
             QStringList({QStringLiteral("エラー: 修復用ファイルを作成できませんでした。\n%1/data.vol0+1.par2: "
                                         "ディスク容量が足りません。")
                              .arg(FDest),
                          QStringLiteral("確認: ") +
                              DoneQuestion(3, FDest, "data")
                                  .replace("作成しました。\r\n分割したファイルを結合",
                                           "作成しました。\r\n修復用ファイルは作成していません（「data.vol0+1.par2」: "
                                           "ディスク容量が足りません）。\r\n分割したファイルを結合")}));
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.001", "data.002", "data.crc", "data.sha256"}));
  }

  // A split over removable disks stopped after every piece it wrote went to
  // a disk changed since: nothing on the disk in the drive can be deleted,
  // so no question, only a note that says where the pieces are.
  void stoppedSplitWithEveryPieceOnEarlierDisks() {
    TfrmMain& w = *FWindow;
    FRoom.Removable = true;
    FRoom.FullAfter = 2;  // room for two pieces on the first disk, none on the next
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    // The disk-change question: OK (another disk), then Cancel.
    FScript->Boxes.Answers = {IDOK, IDCANCEL, IDOK, IDOK};
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(FScript->BoxLog(),
             QStringList({"確認: data.002 を保存します。ディスクを入れ替てください。",
                          "確認: data.002 を保存します。ディスクを入れ替てください。",
                          QStringLiteral("注意: ") + kNotSplit,
                          QStringLiteral("確認: 分割先のフォルダ「%1」に、分割したファイルが 2 個残っています。"
                                         "そろっていないため、これだけでは元のファイルに結合できません。\r\n"
                                         "ディスクを入れ替えながら分割したため、これらはすべて前のディスクにあり、"
                                         "今のディスクにはありません。")
                              .arg(FDest)}));
    QCOMPARE(FScript->Boxes.Shown.back().Flags, unsigned(MB_ICONINFORMATION | MB_OK));
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.001"}));  // on the first disk, as far as the split knows
  }

  // More input slices than PAR2 numbers: asked before the split; No starts
  // nothing.
  void recoveryPastTheLimitIsAsked() {
    TfrmMain& w = *FWindow;
    Item(w, "mnuRecovery10Percent")->trigger();
    w.tabCut->SetCutSource(Native(Sample("data.bin", 40000)));
    w.tabCut->FSplitSize = 1;
    FScript->Boxes.Answer = [](const TShownBox&) { return int(IDNO); };
    w.tabCut->btnCut->click();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text,
             QString("分割したファイルの数が多すぎるため、修復用ファイルを作成できません（PAR2 で扱えるのは 32,768 "
                     "スライスまでです）。\r\n修復用ファイルを作成せずに分割しますか。"));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("確認"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONQUESTION | MB_YESNO));
    QCOMPARE(dlgNowCut, nullptr);
    QCOMPARE(LockSet(w), kUnlocked);
    QVERIFY(DestFiles().isEmpty());
  }

  void batchDeclinedOrCancelled_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("No") << int(IDNO) << QString();
    QTest::newRow("Yes, save cancelled") << int(IDYES) << QString();
    QTest::newRow("Yes, folder in the way") << int(IDYES) << QString("in-the-way");
  }
  void batchDeclinedOrCancelled() {
    QFETCH(int, answer);
    QFETCH(QString, savedAs);
    TfrmMain& w = *FWindow;
    w.tabCut->SetCutSource(Native(Sample("data.bin", 100)));
    FScript->Boxes.Answer = [answer](const TShownBox& box) {
      return (box.Flags & 0x0Fu) == MB_YESNO ? answer : int(IDOK);
    };
    if (!savedAs.isEmpty()) {
      QVERIFY(QDir(FDest).mkdir(savedAs));
      FScript->SaveFiles = {FDest + "/" + savedAs};
    }
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(SaveDialogs().size(), std::size_t(answer == IDYES ? 1 : 0));
    // A batch file that can't be written gets an error box, and the page is
    // reset and unlocked all the same.
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(savedAs.isEmpty() ? 1 : 2));
    if (!savedAs.isEmpty()) {
      QCOMPARE(FScript->Boxes.Shown[1].Caption, QString("エラー"));
      QCOMPARE(FScript->Boxes.Shown[1].Flags, unsigned(MB_ICONERROR | MB_OK));
    }
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 0);
    QCOMPARE(LockSet(w), kUnlocked);
  }

  // The script takes the batch file's name with ".sh": never the batch file
  // itself (saved as NAME.sh), and another file of that name only after a
  // Yes. The end box says what was made.
  void scriptName_data() {
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<int>("overwrite");  // the answer to the script's question, 0: none asked
    QTest::addColumn<QString>("doneLine");
    QTest::addColumn<QByteArray>("script");  // what the .sh holds after
    QTest::newRow("batch file saved as .sh") << "join.sh" << 0
                                             << "シェルスクリプトはバッチファイルと同じ名前「join.sh」になるため、作成しませんでした。"
                                             << QByteArray("copy /b \"data.000\" \"data.bin\"\r\n");
    QTest::newRow("another script kept") << "build.bat" << int(IDNO) << QString() << QByteArray("echo mine\n");
    QTest::newRow("another script replaced") << "build.bat" << int(IDYES)
                                             << "Linux や macOS で結合するシェルスクリプト「build.sh」も作成しました。"
                                             << QByteArray("#!/bin/sh\n");
  }
  void scriptName() {
    QFETCH(QString, savedAs);
    QFETCH(int, overwrite);
    QFETCH(QString, doneLine);
    QFETCH(QByteArray, script);
    TfrmMain& w = *FWindow;
    QVERIFY(TScratch::WriteFile(FDest + "/build.sh", "echo mine\n"));
    w.tabCut->SetCutSource(Native(Sample("data.bin", 100)));
    FScript->SaveFiles = {FDest + "/" + savedAs};
    FScript->Boxes.Answer = [overwrite](const TShownBox& box) {
      if (box.Text.contains("上書き")) return overwrite;
      return (box.Flags & 0x0Fu) == MB_YESNO ? int(IDYES) : int(IDOK);
    };
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    const auto& shown = FScript->Boxes.Shown;
    QCOMPARE(shown.size(), std::size_t(overwrite != 0 ? 3 : 2));
    if (overwrite != 0) {
      QCOMPARE(shown[1].Text, QString("build.shと同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。"));
      QCOMPARE(shown[1].Flags, unsigned(MB_ICONQUESTION | MB_YESNO));
    }
    QString done = "バッチファイルを作成しました。\r\n作成したバッチファイルと分割したファイルを"
                   "同じフォルダに置いて実行すればファイルを結合できます。";
    if (!doneLine.isEmpty()) done += "\r\n" + doneLine;
    QCOMPARE(shown.back().Text, done);
    const QString scriptPath = FDest + "/" + QFileInfo(savedAs).completeBaseName() + ".sh";
    QVERIFY(ReadAll(scriptPath).startsWith(script));
  }

  void unsafeNameGetsNoBatchFile() {
    TfrmMain& w = *FWindow;
    w.tabCut->SetCutSource(Native(Sample("say \"hi\".txt", 100)));
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(2));
    QCOMPARE(FScript->Boxes.Shown[1].Caption, QString("エラー"));
    QVERIFY(SaveDialogs().empty());
    QCOMPARE(DestFiles(), QStringList({"say \"hi\".000", "say \"hi\".crc", "say \"hi\".sha256"}));
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(LockSet(w), kUnlocked);
  }

  // With the item off no checksum file is written, and an old one of another
  // split that the run did not overwrite stays, named in the end box.
  void checksumItemOffWritesNone() {
    TfrmMain& w = *FWindow;
    const QByteArray old("0000000000000000000000000000000000000000000000000000000000000000  data.000\n");
    QVERIFY(TScratch::WriteFile(FDest + "/data.sha256", old));
    w.tabCut->mnuCutChecksums->trigger();
    QVERIFY(!w.tabCut->mnuCutChecksums->isChecked());
    w.tabCut->SetCutSource(Native(Sample("data.bin", 100)));
    FScript->Boxes.Answers = {IDNO};
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.sha256"}));
    QCOMPARE(ReadAll(FDest + "/data.sha256"), old);
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text,
             QString("ファイルの分割か完了しました。\r\n1 個の分割したファイルを「") + FDest +
                 QString("」に作成しました。\r\n"
                         "古いチェックサムファイル「data.sha256」は、新しく分割したファイルと一致しません。\r\n"
                         "分割したファイルを結合するためにバッチファイルを作成しますか。"));
  }

  // A join script whose name is the source's own is not written: the source
  // stays as it was, and the batch file is made.
  void joinScriptNamedAsTheSourceKeepsTheSource() {
    TfrmMain& w = *FWindow;
    const QString source = FDest + "/data.sh";
    QVERIFY(WriteSample(source, 3000));
    const QByteArray bytes = ReadAll(source);
    w.tabCut->SetCutSource(Native(source));
    FScript->SaveFiles = {FDest + "/data.bat"};
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(ReadAll(source), bytes);
    QVERIFY(QFile::exists(FDest + "/data.bat"));
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(3));
    QCOMPARE(FScript->Boxes.Shown[1].Caption, QString("エラー"));
    QVERIFY(FScript->Boxes.Shown[1].Text.contains("」は分割するファイルと同じ名前のため、作成しませんでした。"));
    QVERIFY(!FScript->Boxes.Shown[2].Text.contains("シェルスクリプト"));
  }

  void refusedStart_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("browsed");
    QTest::newRow("no source") << "none" << QString() << 0;
    QTest::newRow("vanished source") << "vanished" << "指定したファイルが見つかりません。" << 0;
    QTest::newRow("cancelled browser") << "cancel" << QString() << 1;
    QTest::newRow("missing folder") << "missing" << "指定したフォルダの準備ができていません。" << 1;
    QTest::newRow("one byte too little space") << "space" << "ディスク容量が足りません。" << 1;
  }
  void refusedStart() {
    QFETCH(QString, situation);
    QFETCH(QString, box);
    QFETCH(int, browsed);
    TfrmMain& w = *FWindow;
    if (situation != "none") {
      const QString source = Sample("data.bin", 3000000);
      w.tabCut->SetCutSource(Native(source));
      if (situation == "vanished") QVERIFY(QFile::remove(source));
    }
    if (situation == "cancel") FScript->Folders.clear();
    if (situation == "missing") FScript->Folders = {FDest + "/gone"};
    if (situation == "space") FRoom.Free = 3000000 - 1;

    w.tabCut->mnuCut->trigger();
    QCOMPARE(FScript->FolderTitles().size(), browsed);
    if (box.isEmpty()) {
      QVERIFY2(FScript->Boxes.Shown.empty(), qPrintable(FScript->BoxLog().join(" / ")));
    } else {
      QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
      QCOMPARE(FScript->Boxes.Shown[0].Text, box);
      QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("エラー"));
      QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONERROR | MB_OK));
    }
    QCOMPARE(LockSet(w), kUnlocked);
    QCOMPARE(dlgNowCut, nullptr);
    QVERIFY(DestFiles().isEmpty());
  }

  void abortedSplitKeepsPage() {
    TfrmMain& w = *FWindow;
    const QString source = Sample("data.bin", 3000000);
    w.tabCut->SetCutSource(Native(source));
    w.tabCut->btnCut->click();
    QVERIFY(dlgNowCut != nullptr);
    // The worker waits for the window to take its first report, so it can't
    // have finished yet.
    dlgNowCut->btnAbortClick();
    WAIT_FOR_END();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString(kNotSplit));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("注意"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONWARNING | MB_OK));
    QCOMPARE(w.tabCut->FSourceFile, Native(source));
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 3);
    QCOMPARE(LockSet(w), kUnlocked);
    QCOMPARE(dlgNowCut, nullptr);
  }

  void overwriteRefusedIsNotDone() {
    TfrmMain& w = *FWindow;
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    QVERIFY(WriteSample(FDest + "/data.001", 10));
    FScript->Boxes.Answer = [](const TShownBox& box) {
      const unsigned buttons = box.Flags & 0x0Fu;
      return buttons == MB_YESNO || buttons == MB_YESALLNO ? int(IDNO) : int(IDOK);
    };
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(3));
    QCOMPARE(FScript->Boxes.Shown[0].Text,
             QString("data.001と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONQUESTION | MB_YESALLNO));
    QCOMPARE(FScript->Boxes.Shown[1].Text, QString(kNotSplit));
    // The whole data.000 stays after the second box's No.
    QCOMPARE(FScript->Boxes.Shown[2].Text, StoppedQuestion(1, FDest));
    QCOMPARE(FScript->Boxes.Shown[2].Flags, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));
    QCOMPARE(DestFiles(), QStringList({"data.000", "data.001"}));
    QVERIFY(!w.tabCut->FSourceFile.empty());
    QCOMPARE(LockSet(w), kUnlocked);
  }

  // A piece of a received set split into its own folder: refused before
  // anything is read or written, with the reason; the pieces stay.
  void aPieceIsNeverSplitOverItsOwnSet() {
    TfrmMain& w = *FWindow;
    for (const char* name : {"video.000", "video.001", "video.002", "video.003"}) QVERIFY(WriteSample(FDest + "/" + name, 3000));
    const QStringList before = DestFiles();
    QByteArray first = ReadAll(FDest + "/video.000");
    const QString piece = FDest + "/video.003";
    w.tabCut->FSplitSize = 1000;
    w.tabCut->SetCutSource(Native(piece));
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(2));
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString::fromStdString(tavrin::OverItsOwnSetText(Native(piece), tavrin::FirstNumberZero)));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("エラー"));
    QCOMPARE(FScript->Boxes.Shown[1].Text, QString(kNotSplit));
    QCOMPARE(DestFiles(), before);
    QCOMPARE(ReadAll(FDest + "/video.000"), first);
    QCOMPARE(LockSet(w), kUnlocked);
  }

  void refusedPreviewStillSplits() {
    TfrmMain& w = *FWindow;
    const QString source = Sample("data.bin", 32768);
    w.tabCut->FSplitSize = 1;
    w.tabCut->SetCutSource(Native(source));
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString("32768以上には分割できません。"));
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 0);
    // Execute starts the split all the same; 32768 one-byte pieces take long,
    // so it is stopped once it runs.
    w.tabCut->btnCut->click();
    QCOMPARE(FScript->FolderTitles().size(), 1);
    QVERIFY(dlgNowCut != nullptr);
    QCOMPARE(LockSet(w), kLocked);
    dlgNowCut->btnAbortClick();
    WAIT_FOR_END();
    // Abort came before the first piece was whole: it is dropped, and with
    // no whole piece there is no second box.
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(2));
    QCOMPARE(FScript->Boxes.Shown[1].Text, QString(kNotSplit));
    QVERIFY(DestFiles().isEmpty());
  }

  // A split stopped after whole pieces (here by No to the overwrite
  // question): Yes in the second box deletes the pieces it wrote, and only
  // them (the file it would not overwrite stays).
  void stoppedSplitDeletesItsWholePiecesOnYes() {
    TfrmMain& w = *FWindow;
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    QVERIFY(WriteSample(FDest + "/data.002", 10));
    FScript->Boxes.Answers = {IDNO, IDOK, IDYES};
    w.tabCut->btnCut->click();
    WAIT_FOR_END();
    QCOMPARE(FScript->BoxLog(),
             QStringList({"確認: data.002と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。",
                          QStringLiteral("注意: ") + kNotSplit, "確認: " + StoppedQuestion(2, FDest)}));
    QCOMPARE(DestFiles(), QStringList({"data.002"}));
    QCOMPARE(QFileInfo(FDest + "/data.002").size(), 10);
  }

  // A split that ends while another window is in front asks for attention;
  // one that ends in front of the user (the window or its progress dialog)
  // does not.
  void jobEndAsksForAttentionOnlyFromBehind_data() {
    QTest::addColumn<bool>("behind");
    QTest::newRow("another window in front") << true;
    QTest::newRow("the progress dialog in front") << false;
  }
  void jobEndAsksForAttentionOnlyFromBehind() {
    QFETCH(bool, behind);
    TfrmMain& w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget other;  // another program's window
    other.resize(100, 100);
    // Many pieces: the split reports in step, so it is still running below.
    w.tabCut->SetCutSource(Native(Sample("data.bin", 30000000)));
    FScript->Boxes.Answers = {IDNO};
    w.tabCut->btnCut->click();
    QVERIFY(dlgNowCut != nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dlgNowCut));
    QVERIFY(!w.tabCut->btnCut->isEnabled());
    if (behind) {
      other.show();
      QApplication::setActiveWindow(&other);
    }
    WAIT_FOR_END();
    QCOMPARE(FScript->Attention.size(), behind ? std::size_t(1) : std::size_t(0));
    if (behind) QCOMPARE(FScript->Attention.front(), static_cast<QWidget*>(&w));
  }

  void whileSplitRuns() {
    TfrmMain& w = *FWindow;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString source = Sample("data.bin", 3000000);
    const QString dropped = Sample("other.dat", 5000);
    w.tabCut->SetCutSource(Native(source));
    FScript->SaveFiles = {FDest + "/data.bat"};
    // Ctrl+G starts the split, and does nothing more while it runs.
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(FScript->FolderTitles().size(), 1);
    QVERIFY(dlgNowCut != nullptr);
    QCOMPARE(LockSet(w), kLocked);

    // Until the window gets back to its event loop the worker waits for its
    // first report, so the split is still running for all of this.
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(FScript->FolderTitles().size(), 1);
    QVERIFY(w.tabPaste->btnAdd->isEnabled());
    QVERIFY(w.tabPaste->btnPaste->isEnabled());
    QVERIFY(w.tabPaste->mnuAdd->isEnabled());
    QVERIFY(w.tabPaste->mnuPaste->isEnabled());
    QVERIFY(!w.close());
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString("処理を行っている間は終了できません。"));

    // A drop on the split page takes the page, not the running split.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    tavrin::test::SendDrop(&w, mime);
    // The window takes the drop from its queue; deliver only that.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    QVERIFY2(w.tabCut->FSourceFile == Native(dropped), qPrintable(FScript->BoxLog().join(" / ") + " src=" + QString::fromStdString(w.tabCut->FSourceFile)));
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 1);

    WAIT_FOR_END();
    QCOMPARE(ReadAll(FDest + "/data.bat"),
             QByteArray("copy /b \"data.000\"+\"data.001\"+\"data.002\" \"data.bin\"\r\n"));
    QCOMPARE(SaveDialogs().at(0).FileName, QString("data.bat"));
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(LockSet(w), kUnlocked);
    QVERIFY(w.close());
  }
};

QTEST_MAIN(CutJobTest)
#include "cut_job_test.moc"
