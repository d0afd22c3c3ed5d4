// The main window's shell: start state, page switch, shortcuts, close guard,
// status bar texts and margins, help and its keys, dropped files and the files
// of the command line.

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Fonts.h"
#include "HelpWindow.h"
#include "Main.h"
#include "NativePath.h"
#include "PasteListModel.h"
#include "StatusBar.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"
#include "support/Drops.h"
#include "support/ReportsInStep.h"
#include "support/Scratch.h"

using tavrin::test::TDialogScript;
using tavrin::test::SendDrop;
using tavrin::test::TScratch;

namespace {

// A menu item of the window, by its name.
QAction* Item(const TfrmMain& w, const char* name) { return w.findChild<QAction*>(name); }

// Returns 0 for a view that has no model yet, so an empty list before any model is set compares as
// zero rows.
int Rows(QAbstractItemView* view) { return view->model() ? view->model()->rowCount() : 0; }

// Makes a sample file of `size` bytes in `dir` and returns its path; the drop and status-bar
// checks use the sizes in their totals.
QString MakeFile(const TScratch& dir, const QString& name, qint64 size) { return dir.MakeSample(name, size); }

// A drop of `paths` (in this order) released in the middle of the window.
void Drop(QWidget* window, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  // The URLs keep the order of `paths`, so the order of the list is the order the window receives.
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime.setUrls(urls);
  SendDrop(window, mime);
  QCoreApplication::processEvents();  // the drop's work runs after the drop
}

// The path of a native name (any bytes) in `dir`.
std::string NativePathOf(const TScratch& dir, const std::string& name) { return dir.Path().toStdString() + "/" + name; }

// The columns of `panel` inside its one-pixel frame that hold a pixel other
// than `paper` (text, antialiased): first and last, or {-1, -1} when none does.
std::pair<int, int> InkColumns(QWidget* panel, const QColor& paper) {
  // Grabs the panel as an image and scans columns 1 to width-2 and rows 1 to height-2, skipping
  // the one-pixel frame. In each column it stops at the first pixel that differs from `paper`,
  // setting `first` once and moving `last` on. Text in columns 5 to 60 of a 70-pixel panel gives
  // {5, 60}. The colour comparison is exact, so faint antialiased pixels count as ink.
  const QImage image = panel->grab().toImage();
  int first = -1, last = -1;
  for (int x = 1; x + 1 < image.width(); ++x) {
    for (int y = 1; y + 1 < image.height(); ++y) {
      if (image.pixelColor(x, y) != paper) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

}  // namespace

// init makes the script before the window, and cleanup destroys the window before the script, so
// every box the window raises, even while it closes, meets a live script.
class ShellMainTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TDialogScript> FScript;
  std::unique_ptr<TfrmMain> FWindow;

  // Shows and activates the window, then waits; it returns false on a timeout. Tests call it again
  // before sending keys, because a box or another window may have taken the activation.
  bool Activate() {
    FWindow->show();
    FWindow->activateWindow();
    return QTest::qWaitForWindowActive(FWindow.get());
  }

  void ShowPage(QWidget* page) {
    FWindow->PageControl->setCurrentWidget(page);  // the user's switch: PageControlChange runs
    // Confirms the switch took, so a later failure can't come from the wrong page being shown.
    QCOMPARE(FWindow->PageControl->currentWidget(), page);
  }

  // Panel 2's text is fitted to the panel when it paints, so the panel is repainted now before its
  // accessible name is read; without the repaint the name could still hold the text of an earlier
  // width or page.
  QString Panel2Text() {
    FWindow->StatusBar->Panel(2)->repaint();
    return FWindow->StatusBar->Panel(2)->accessibleName();
  }

private slots:
  // The font substitutes are installed once, before any window exists. With quit-on-last-window
  // off, a test that hides the main window, as closeGuard does, does not ask the application to
  // quit.
  void initTestCase() {
    tavrin::InstallFontSubstitutes();
    QApplication::setQuitOnLastWindowClosed(false);
  }

  // Every test function, and every data row, gets a new script and a new, active main window.
  void init() {
    FScript = std::make_unique<TDialogScript>();
    FWindow = std::make_unique<TfrmMain>();
    QVERIFY(Activate());
  }

  void cleanup() {
    FWindow.reset();
    FScript.reset();
  }

  // A new window registers itself as frmMain, shows the split page with that page's menu bar, and
  // has empty lists on both pages. The split size is 1457664, shown as "2HD(1.44MB)" in a panel
  // 150 pixels wide; with no source, panel 2 shows "指定なし".
  void freshStartState() {
    TfrmMain& w = *FWindow;
    QCOMPARE(frmMain, &w);
    QCOMPARE(w.windowTitle(), QString("Tavrin"));
    QCOMPARE(w.PageControl->currentWidget(), w.tabCut);
    QCOMPARE(w.menuBar(), w.tabCut->mmCut);
    QVERIFY(w.tabCut->mmCut->isVisible());
    QVERIFY(!w.tabPaste->mmPaste->isVisible());
    QCOMPARE(Rows(w.tabCut->lvCut), 0);
    QCOMPARE(Rows(w.tabPaste->lvPaste), 0);
    QCOMPARE(w.tabPaste->PasteCount(), 0);
    QCOMPARE(w.tabCut->FSplitSize, std::int64_t{1457664});
    QCOMPARE(w.tabPaste->FPasteTotal, std::int64_t{0});
    QVERIFY(w.tabCut->FSourceFile.empty());
    QVERIFY(Item(w, "mnu144")->isChecked());
    QVERIFY(Item(w, "pop144")->isChecked());
    QCOMPARE(w.StatusBar->PanelWidth(1), 150);
    QCOMPARE(w.StatusBar->PanelText(1), QString("分割サイズ : 2HD(1.44MB)"));
    QCOMPARE(Panel2Text(), QString("指定なし"));
    QCOMPARE(w.StatusBar->Panel(0)->accessibleName(), QString("分割"));
    QVERIFY(w.acceptDrops());
    QVERIFY(FScript->Boxes.Shown.empty());
    // Client area 528 x 457 under the menu bar.
    QCOMPARE(w.width(), 528);
    QCOMPARE(w.centralWidget()->height(), 457);
  }

  // Each page has its own menu bar, and only the shown one is visible. The join page's panel 1 is
  // 80 pixels wide, and its total 1000 + 234 is written with a separator as "1,234". Returning to
  // the split page keeps the preview rows and the two join rows.
  void pageSwitchSwapsMenusAndStatusAndKeepsBothLists() {
    TfrmMain& w = *FWindow;
    TScratch dir;
    const QString source = MakeFile(dir, "movie.avi", 3000000);
    w.tabCut->SetCutSource(source.toStdString());
    w.tabPaste->AddPasteFile(MakeFile(dir, "a.bin", 1000).toStdString());
    w.tabPaste->AddPasteFile(MakeFile(dir, "b.bin", 234).toStdString());
    const int previewRows = Rows(w.tabCut->lvCut);
    QVERIFY(previewRows > 0);

    ShowPage(w.tabPaste);
    QCOMPARE(w.menuBar(), w.tabPaste->mmPaste);
    QVERIFY(w.tabPaste->mmPaste->isVisible());
    QVERIFY(!w.tabCut->mmCut->isVisible());
    QCOMPARE(w.StatusBar->PanelWidth(1), 80);
    QCOMPARE(w.StatusBar->PanelText(1), QString("2 ファイル"));
    QCOMPARE(Panel2Text(), QString("ファイルサイズ : 1,234バイト"));
    QCOMPARE(w.StatusBar->Panel(0)->accessibleName(), QString("結合"));

    ShowPage(w.tabCut);
    QCOMPARE(w.menuBar(), w.tabCut->mmCut);
    QVERIFY(w.tabCut->mmCut->isVisible());
    QVERIFY(!w.tabPaste->mmPaste->isVisible());
    QCOMPARE(w.StatusBar->PanelWidth(1), 150);
    QCOMPARE(Rows(w.tabCut->lvCut), previewRows);
    QCOMPARE(Rows(w.tabPaste->lvPaste), 2);
    QVERIFY(Panel2Text().startsWith("元ファイル : "));
    QVERIFY(Panel2Text().endsWith("movie.avi"));

    // Both bars are still alive after several swaps.
    ShowPage(w.tabPaste);
    ShowPage(w.tabCut);
    // After several swaps the hidden bar still has its three top-level menus, so switching pages
    // does not rebuild or empty either bar.
    QCOMPARE(w.tabPaste->mmPaste->actions().size(), 3);
    QCOMPARE(w.tabCut->mmCut->actions().size(), 3);
  }

  // An empty join list still gives both texts, with a count and a size of zero.
  void emptyJoinPageTexts() {
    ShowPage(FWindow->tabPaste);
    QCOMPARE(FWindow->StatusBar->PanelText(1), QString("0 ファイル"));
    QCOMPARE(Panel2Text(), QString("ファイルサイズ : 0バイト"));
  }

  // Each key is tried on each page. `fired` names the only item that may trigger, and empty means
  // none may. Ctrl+O belongs only to the split page; Ctrl+A, Del and Ctrl+Up/Down belong only to
  // the join page; Ctrl+G and F1 go to a different item on each page.
  void shortcutsActOnShownPageOnly_data() {
    QTest::addColumn<bool>("joinPage");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("fired");  // object name of the item that runs, or empty

    const QKeySequence ctrlO(Qt::CTRL | Qt::Key_O), ctrlG(Qt::CTRL | Qt::Key_G), ctrlA(Qt::CTRL | Qt::Key_A),
        del(Qt::Key_Delete), ctrlUp(Qt::CTRL | Qt::Key_Up), ctrlDown(Qt::CTRL | Qt::Key_Down);
    QTest::newRow("split Ctrl+O") << false << ctrlO << "mnuCutOpen";
    QTest::newRow("split Ctrl+G") << false << ctrlG << "mnuCut";
    QTest::newRow("split Ctrl+A") << false << ctrlA << "";
    QTest::newRow("split Del") << false << del << "";
    QTest::newRow("split Ctrl+Up") << false << ctrlUp << "";
    QTest::newRow("split Ctrl+Down") << false << ctrlDown << "";
    QTest::newRow("join Ctrl+O") << true << ctrlO << "";
    QTest::newRow("join Ctrl+G") << true << ctrlG << "mnuPaste";
    QTest::newRow("join Ctrl+A") << true << ctrlA << "mnuAdd";
    QTest::newRow("join Del") << true << del << "mnuDel";
    QTest::newRow("join Ctrl+Up") << true << ctrlUp << "mnuUp";
    QTest::newRow("join Ctrl+Down") << true << ctrlDown << "mnuDown";
    QTest::newRow("split F1") << false << QKeySequence(Qt::Key_F1) << "SearchforHelpOn2";
    QTest::newRow("join F1") << true << QKeySequence(Qt::Key_F1) << "SearchforHelpOn1";
  }

  void shortcutsActOnShownPageOnly() {
    QFETCH(bool, joinPage);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, fired);
    TfrmMain& w = *FWindow;
    if (joinPage) ShowPage(w.tabPaste);
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    // One spy per item, keyed by object name, on the items of both pages, so a key that triggers
    // on the hidden page as well as the shown one fails the count.
    for (QAction* item : {w.tabCut->mnuCutOpen, w.tabCut->mnuCut, w.tabPaste->mnuAdd, w.tabPaste->mnuDel, w.tabPaste->mnuPaste, w.tabPaste->mnuUp, w.tabPaste->mnuDown,
                          w.tabCut->SearchforHelpOn2, w.tabPaste->SearchforHelpOn1})
      spies[item->objectName()] = std::make_unique<QSignalSpy>(item, &QAction::triggered);
    (joinPage ? static_cast<QWidget*>(w.tabPaste->lvPaste) : w.tabCut->lvCut)->setFocus();

    // Activating again after the focus change and page switch makes the key sequence reach the
    // window's shortcut handling.
    QVERIFY(Activate());
    QTest::keySequence(&w, keys);
    // A command may have shown a (scripted) box, which leaves no window active.
    for (const auto& [name, spy] : spies)
      QVERIFY2(spy->count() == (name == fired ? 1 : 0), qPrintable(name + " fired " + QString::number(spy->count())));
  }

  void disabledItemShortcutDoesNothing_data() {
    QTest::addColumn<bool>("joinPage");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("split Ctrl+G") << false << "mnuCut" << QKeySequence(Qt::CTRL | Qt::Key_G);
    QTest::newRow("split Ctrl+O") << false << "mnuCutOpen" << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("join Ctrl+G") << true << "mnuPaste" << QKeySequence(Qt::CTRL | Qt::Key_G);
    QTest::newRow("join Ctrl+A") << true << "mnuAdd" << QKeySequence(Qt::CTRL | Qt::Key_A);
    QTest::newRow("join Del") << true << "mnuDel" << QKeySequence(Qt::Key_Delete);
  }

  // The item is disabled before its keys are sent. No trigger, no message box and no file dialog
  // may follow, so no other path behind the shortcut reaches the item's work.
  void disabledItemShortcutDoesNothing() {
    QFETCH(bool, joinPage);
    QFETCH(QString, item);
    QFETCH(QKeySequence, keys);
    TfrmMain& w = *FWindow;
    if (joinPage) ShowPage(w.tabPaste);
    auto* action = w.findChild<QAction*>(item);
    QVERIFY(action);
    action->setEnabled(false);
    QSignalSpy spy(action, &QAction::triggered);
    QVERIFY(Activate());
    QTest::keySequence(&w, keys);
    QCOMPARE(spy.count(), 0);
    QVERIFY(FScript->Boxes.Shown.empty());
    QVERIFY(FScript->FileDialogs.empty());
  }

  // Starts a real job on the split page (or the join page) that stays at its
  // first progress reports until the test runs the events (TReportsInStep);
  // its end answers the split's batch question with No.
  tavrin::TPage* StartHeldJob(bool join, const TScratch& dir) {
    TfrmMain& w = *FWindow;
    // A 30,000,000-byte sample, so the job is still running while the test tries to close.
    const std::string source = tavrin::ToNative(dir.MakeSample("data.bin", 30000000));
    // Every box, including the split's batch question, gets No, so nothing at the end waits for
    // input.
    FScript->Boxes.Answer = [](const tavrin::test::TShownBox&) { return tavrin::IDNO; };
    if (join) {
      ShowPage(w.tabPaste);
      // On the join page the sample is the only piece, and the save dialog is scripted to return
      // joined.bin.
      w.tabPaste->AddPasteFiles({source});
      FScript->SaveFiles = {dir.PathOf("joined.bin")};
      w.tabPaste->btnPaste->click();
      return w.tabPaste;
    }
    w.tabCut->SetCutSource(source);
    FScript->Folders = {dir.MakeFolder("out")};
    w.tabCut->btnCut->click();
    return w.tabCut;
  }
  // Counts log entries of the form "caption: text" that match the refusal; after the job ends it
  // must still be 1, so the second close raised no new refusal.
  int RefusalBoxes() const {
    return static_cast<int>(FScript->BoxLog().count(QStringLiteral("エラー: 処理を行っている間は終了できません。")));
  }

  // Six rows: a split or a join running, times the close box, the page's exit item and Ctrl+Q.
  void closeGuard_data() {
    QTest::addColumn<bool>("join");
    QTest::addColumn<QString>("how");
    for (bool join : {false, true}) {
      for (const char* how : {"close box", "exit item", "Ctrl+Q"})
        QTest::addRow("%s runs, %s", join ? "join" : "split", how) << join << how;
    }
  }

  // While the held job runs, the close attempt is refused with one error box, and the window stays
  // shown and still accepts drops. Once the job has ended, the same attempt hides the window and
  // turns drops off. The exit item is the one on the page shown at that moment.
  void closeGuard() {
    QFETCH(bool, join);
    QFETCH(QString, how);
    TfrmMain& w = *FWindow;
    TScratch dir;
    tavrin::test::TReportsInStep inStep;
    const auto tryClose = [&] {
      if (how == "exit item") {
        (w.PageControl->currentWidget() == w.tabPaste ? w.tabPaste->mnuCutExit : w.tabCut->Exit2)->trigger();
      } else if (how == "Ctrl+Q") {
        w.activateWindow();  // the progress dialog came in front
        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_Q));
      } else {
        w.close();
      }
    };
    tavrin::TPage* page = StartHeldJob(join, dir);
    QVERIFY(page->IsBusy());
    // Only the chosen page is busy, so the refusal comes from that one job.
    QVERIFY(!(join ? static_cast<tavrin::TPage*>(w.tabCut) : w.tabPaste)->IsBusy());
    tryClose();
    QVERIFY(w.isVisible());
    QVERIFY(w.acceptDrops());
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t{1});
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString("処理を行っている間は終了できません。"));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("エラー"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK});

    // The wait runs events, which lets the held progress reports go through until the job ends; 25
    // seconds is the upper bound.
    QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), 25000);  // the job has ended
    QVERIFY(Activate());
    tryClose();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.acceptDrops());
    QCOMPARE(RefusalBoxes(), 1);
  }

  // SessionEndQuery(true) refuses and shows the refusal box. SessionEndQuery(false) refuses
  // without a box. After the job ends, it agrees: the window stays visible, but drops are turned
  // off.
  void logOffIsRefusedWhileAJobRuns() {
    TfrmMain& w = *FWindow;
    TScratch dir;
    tavrin::test::TReportsInStep inStep;
    tavrin::TPage* page = StartHeldJob(true, dir);
    QVERIFY(!w.SessionEndQuery(true));
    QCOMPARE(FScript->BoxLog(), QStringList{"エラー: 処理を行っている間は終了できません。"});
    QVERIFY(!w.SessionEndQuery(false));  // no box when the session may not ask
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t{1});
    QVERIFY(w.acceptDrops());

    QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), 25000);
    QVERIFY(w.SessionEndQuery(true));
    QVERIFY(w.isVisible());
    QVERIFY(!w.acceptDrops());
    QCOMPARE(RefusalBoxes(), 1);
  }

  // A size equal to a known medium shows that medium's name, and any other size shows its bytes
  // with separators. 4294967295 is FAT32(4GB-1), but one byte less is plain bytes. 713 * 1024 =
  // 730112, the 720KB value, so the name follows the value alone. 32767 * 1024 * 1024 =
  // 34,358,689,792.
  void splitSizeTexts_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.44MB") << qint64{1457664} << "分割サイズ : 2HD(1.44MB)";
    QTest::newRow("1.25MB") << qint64{1250304} << "分割サイズ : 2HD(1.25MB)";
    QTest::newRow("720KB") << qint64{730112} << "分割サイズ : 2DD(720KB)";
    QTest::newRow("CD-R") << qint64{737280000} << "分割サイズ : CD-R(700MB)";
    QTest::newRow("DVD") << qint64{4700372992} << "分割サイズ : DVD±R(4.7GB)";
    QTest::newRow("FAT32") << qint64{4294967295} << "分割サイズ : FAT32(4GB-1)";
    QTest::newRow("FAT32 less one is custom") << qint64{4294967294} << "分割サイズ : 4,294,967,294バイト";
    QTest::newRow("713 KB custom equals 720KB") << qint64{713 * 1024} << "分割サイズ : 2DD(720KB)";
    QTest::newRow("1000 bytes") << qint64{1000} << "分割サイズ : 1,000バイト";
    QTest::newRow("1 byte") << qint64{1} << "分割サイズ : 1バイト";
    QTest::newRow("32767 MB") << qint64{32767} * 1024 * 1024 << "分割サイズ : 34,358,689,792バイト";
  }

  // FSplitSize is set directly, and UpdateStatusBar rebuilds panel 1; the panel's accessible name
  // must carry the same text as the one drawn.
  void splitSizeTexts() {
    QFETCH(qint64, size);
    QFETCH(QString, text);
    FWindow->tabCut->FSplitSize = size;
    FWindow->UpdateStatusBar();
    QCOMPARE(FWindow->StatusBar->PanelText(1), text);
    QCOMPARE(FWindow->StatusBar->Panel(1)->accessibleName(), text);
  }

  // The panel's accessible description keeps the whole path. The text drawn at width 528 replaces
  // middle folders with "/.../" but keeps the root and the file name. Widening the window brings
  // back the full path with no UpdateStatusBar call; QTRY waits for the resize and the repaint.
  void sourcePathIsFittedAtEachPaint() {
    TfrmMain& w = *FWindow;
    const std::string path =
        "/home/someone/a-rather-long-folder-name/another-long-folder-name/yet-another-folder/big.iso";
    w.tabCut->FSourceFile = path;
    w.UpdateStatusBar();
    QCOMPARE(w.StatusBar->Panel(2)->accessibleDescription(), QString::fromStdString(path));

    QString shown = Panel2Text();
    QVERIFY2(shown.startsWith("元ファイル : /.../") && shown.endsWith("/big.iso"), qPrintable(shown));

    w.resize(2400, w.height());  // wider: no call to UpdateStatusBar
    QTRY_COMPARE(Panel2Text(), "元ファイル : " + QString::fromStdString(path));

    w.resize(528, w.height());
    QTRY_VERIFY(Panel2Text().contains("/.../"));
  }

  // On the join page the folder in the drop is skipped, and the three files are added in drop
  // order, not by name. They are listed without their extension, and the total is 100 + 20 + 3 =
  // 123 bytes. The window stays active, so the drop raised no box.
  void dropOnJoinPageAddsEveryFileInOrder() {
    TfrmMain& w = *FWindow;
    TScratch dir;
    ShowPage(w.tabPaste);
    const QStringList files = {MakeFile(dir, "c1.bin", 100), dir.Path(), MakeFile(dir, "a2.bin", 20),
                               MakeFile(dir, "b3.bin", 3)};
    Drop(&w, files);
    QTRY_COMPARE(w.tabPaste->PasteCount(), 3);  // the folder is skipped
    QCOMPARE(w.tabPaste->FPasteTotal, std::int64_t{123});
    const QAbstractItemModel* model = w.tabPaste->lvPaste->model();
    QCOMPARE(model->index(0, 0).data().toString(), QString("c1"));
    QCOMPARE(model->index(1, 0).data().toString(), QString("a2"));
    QCOMPARE(model->index(2, 0).data().toString(), QString("b3"));
    QCOMPARE(w.StatusBar->PanelText(1), QString("3 ファイル"));
    QCOMPARE(Panel2Text(), QString("ファイルサイズ : 123バイト"));
    QVERIFY(FScript->Boxes.Shown.empty());
    QVERIFY(QApplication::activeWindow() == &w);
  }

  // On the split page only the first file of the drop becomes the source; the other two reach
  // neither page.
  void dropOnSplitPageTakesTheFirstFileOnly() {
    TfrmMain& w = *FWindow;
    TScratch dir;
    const QStringList files = {MakeFile(dir, "first.dat", 5000), MakeFile(dir, "second.dat", 10),
                               MakeFile(dir, "third.dat", 10)};
    Drop(&w, files);
    QTRY_COMPARE(QString::fromStdString(w.tabCut->FSourceFile), files[0]);
    QVERIFY(Rows(w.tabCut->lvCut) > 0);
    QVERIFY(Panel2Text().endsWith("first.dat"));
    QCOMPARE(w.tabPaste->PasteCount(), 0);
    QVERIFY(FScript->Boxes.Shown.empty());
  }

  // An empty first file gives one warning and is not taken. The later files are not used in its
  // place, so there is still no source and panel 2 keeps "指定なし".
  void dropOfEmptyFirstFileWarnsOnce() {
    TfrmMain& w = *FWindow;
    TScratch dir;
    const QStringList files = {MakeFile(dir, "empty.dat", 0), MakeFile(dir, "second.dat", 10),
                               MakeFile(dir, "third.dat", 10)};
    Drop(&w, files);
    QTRY_COMPARE(FScript->Boxes.Shown.size(), std::size_t{1});
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString("ファイルサイズが0バイトなので分割することができません。"));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("注意"));
    QVERIFY(w.tabCut->FSourceFile.empty());
    QCOMPARE(Panel2Text(), QString("指定なし"));
  }

  // FHelpExists is fixed when the window is made. A file written later leaves the help item
  // without a window until a new TfrmMain is made. The new window shows help even though the file
  // is removed right after the trigger. Each h1 heading becomes a top-level contents entry and
  // each h2 heading a child, and the index has three entries, as many as the file has headings.
  void helpWindowOnlyWhenTheHelpFileWasThereAtStart() {
    const QString helpFile = FWindow->HelpFilePath();
    QVERIFY2(helpFile.endsWith(QCoreApplication::applicationName() + ".hlp"), qPrintable(helpFile));
    QVERIFY(!QFileInfo::exists(helpFile));
    QVERIFY(!FWindow->FHelpExists);

    // A help file put there later is ignored until the next start.
    QFile file(helpFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>分割</h1><p>x</p><h2>サイズ</h2><h1>結合</h1></body></html>");
    file.close();
    FWindow->tabCut->SearchforHelpOn2->trigger();
    QVERIFY(FWindow->FHelpWindow == nullptr);

    FWindow = std::make_unique<TfrmMain>();  // the next start
    QVERIFY(FWindow->FHelpExists);
    FWindow->tabPaste->SearchforHelpOn1->trigger();
    QVERIFY(file.remove());
    QVERIFY(FWindow->FHelpWindow != nullptr);
    QVERIFY(FWindow->FHelpWindow->isVisible());
    QCOMPARE(FWindow->FHelpWindow->tvContents->topLevelItemCount(), 2);
    QCOMPARE(FWindow->FHelpWindow->tvContents->topLevelItem(0)->text(0), QString("分割"));
    QCOMPARE(FWindow->FHelpWindow->tvContents->topLevelItem(0)->child(0)->text(0), QString("サイズ"));
    QCOMPARE(FWindow->FHelpWindow->lstIndex->count(), 3);
  }

  // Four rounds: Esc and Ctrl+W, each on both pages, each with the focus in a different help
  // widget. F1 opens the help window, the keys close it, and the main window stays shown. The
  // scope guard removes the help file even when a check ends the test early.
  void helpKeysOpenAndCloseTheHelpWindow() {
    const QString helpFile = FWindow->HelpFilePath();
    QFile file(helpFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>分割</h1><p>x</p><h1>結合</h1></body></html>");
    file.close();
    auto removeFile = qScopeGuard([&file] { file.remove(); });
    FWindow = std::make_unique<TfrmMain>();  // finds the help file at its start
    QVERIFY(FWindow->FHelpExists);

    struct TClose {
      QKeySequence Keys;
      bool JoinPage;
      QWidget* (*Focus)(THelpWindow&);
    };
    const std::vector<TClose> closes = {
        {QKeySequence(Qt::Key_Escape), false, [](THelpWindow& h) -> QWidget* { return h.tvContents; }},
        {QKeySequence(Qt::CTRL | Qt::Key_W), true, [](THelpWindow& h) -> QWidget* { return h.browser; }},
        {QKeySequence(Qt::Key_Escape), true, [](THelpWindow& h) -> QWidget* { return h.edtIndex; }},
        {QKeySequence(Qt::CTRL | Qt::Key_W), false, [](THelpWindow& h) -> QWidget* { return h.edtIndex; }},
    };
    for (const TClose& close : closes) {
      const QString step = close.Keys.toString() + (close.JoinPage ? " on the join page" : " on the split page");
      ShowPage(close.JoinPage ? static_cast<QWidget*>(FWindow->tabPaste) : FWindow->tabCut);
      QVERIFY2(Activate(), qPrintable(step));
      QTest::keyClick(FWindow.get(), Qt::Key_F1);
      THelpWindow* help = FWindow->FHelpWindow;
      QVERIFY2(help && help->isVisible(), qPrintable(step));
      QVERIFY2(QTest::qWaitForWindowActive(help), qPrintable(step));
      // The index field sits on the second tab, which is made current first so the field can take
      // focus.
      if (close.Focus(*help) == help->edtIndex) help->tabs->setCurrentIndex(1);
      QWidget* focus = close.Focus(*help);
      focus->setFocus();
      QTest::keySequence(focus, close.Keys);
      QVERIFY2(!help->isVisible(), qPrintable(step));
      QVERIFY2(FWindow->isVisible(), qPrintable(step));  // the main window stays
    }
  }

  // Names are raw bytes, and some are not UTF-8. A single file opens on the split page, even from
  // the join page. Several files go to the join page in the order given. A single empty file gives
  // the same warning as a drop and leaves the split page shown.
  void filesOfTheCommandLineOpenAsADropWould_data() {
    QTest::addColumn<bool>("startOnJoinPage");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("joinPage");      // the page shown afterwards
    QTest::addColumn<QString>("box");        // the one box shown, or empty
    QTest::newRow("one file, from the join page") << true << QList<QByteArray>{"movie.avi"} << QList<int>{3000000} << false
                                                  << "";
    QTest::newRow("one name that is no UTF-8") << false << QList<QByteArray>{"bad\xff.bin"} << QList<int>{5000} << false
                                               << "";
    QTest::newRow("several, in the order given")
        << false << QList<QByteArray>{"c.bin", "a\xfe\xfd.bin", "b.bin"} << QList<int>{100, 20, 3} << true << "";
    QTest::newRow("one empty file warns as a drop does")
        << true << QList<QByteArray>{"empty.dat"} << QList<int>{0} << false
        << "注意: ファイルサイズが0バイトなので分割することができません。";
  }

  // The paths are built and written as native bytes and handed to OpenFiles with their count. The
  // page and its menu bar must match the expected page. On the join page the rows hold the paths
  // byte for byte in the given order; on the split page the source is the first path, unless the
  // warning refused it.
  void filesOfTheCommandLineOpenAsADropWould() {
    QFETCH(bool, startOnJoinPage);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, joinPage);
    QFETCH(QString, box);
    TfrmMain& w = *FWindow;
    TScratch dir;
    if (startOnJoinPage) ShowPage(w.tabPaste);
    std::vector<std::string> paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
      paths.push_back(NativePathOf(dir, names[i].toStdString()));
      QVERIFY(TScratch::WriteNative(paths.back(), QByteArray(sizes[i], 'x')));
    }
    w.OpenFiles(paths, paths.size());
    QCOMPARE(w.PageControl->currentWidget(), joinPage ? static_cast<QWidget*>(w.tabPaste) : w.tabCut);
    QCOMPARE(w.menuBar(), joinPage ? w.tabPaste->mmPaste : w.tabCut->mmCut);
    QCOMPARE(FScript->BoxLog(), box.isEmpty() ? QStringList() : QStringList{box});
    if (joinPage) {
      QCOMPARE(w.tabPaste->PasteCount(), int(paths.size()));
      std::vector<std::string> listed;
      for (const auto& row : w.tabPaste->FPasteModel->Rows()) listed.push_back(row->File.Path);
      QVERIFY(listed == paths);
      QVERIFY(w.tabCut->FSourceFile.empty());
      QCOMPARE(w.StatusBar->PanelText(1), QString("%1 ファイル").arg(paths.size()));
    } else if (box.isEmpty()) {
      QVERIFY(w.tabCut->FSourceFile == paths.front());  // byte for byte
      QVERIFY(Rows(w.tabCut->lvCut) > 0);
      QCOMPARE(w.tabPaste->PasteCount(), 0);
    } else {
      QVERIFY(w.tabCut->FSourceFile.empty());
    }
  }

  // Each row sets a text on panel 1, or leaves what the page shows, or sets a long source on panel
  // 2. The rows cover the longest split size and counts with separators.
  void panelTextsKeepAMarginInsideTheirFrames_data() {
    QTest::addColumn<bool>("joinPage");
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");  // set on panel 1; empty: what the page shows
    QTest::newRow("split size") << false << 1 << "";
    QTest::newRow("split size, the longest") << false << 1 << "分割サイズ : 34,358,689,792バイト";
    QTest::newRow("1,481 files") << true << 1 << "1,481 ファイル";
    QTest::newRow("10,000 files") << true << 1 << "10,000 ファイル";
    QTest::newRow("join total") << true << 2 << "";
    QTest::newRow("no source") << false << 2 << "";
    QTest::newRow("long source path") << false << 2 << "source";
  }

  // Black ink on a white button colour lets InkColumns tell text from paper exactly. The ink must
  // stay a full margin (the 1-pixel frame plus TextMargin) inside both edges, and TextRect must be
  // the panel shrunk by that margin across and by 1 pixel down. Panel 1 widens only where its text
  // needs it: with a PanelWidth of 150, an advance of 100 gives 148, and an advance of 160 gives
  // 160 + 2 * margin.
  void panelTextsKeepAMarginInsideTheirFrames() {
    QFETCH(bool, joinPage);
    QFETCH(int, panel);
    QFETCH(QString, text);
    TfrmMain& w = *FWindow;
    QPalette palette = w.palette();
    const QColor ink(0, 0, 0), paper(255, 255, 255);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::Button, paper);
    w.StatusBar->setPalette(palette);
    if (joinPage) ShowPage(w.tabPaste);
    if (text == "source") {
      w.tabCut->FSourceFile = "/home/someone/a-rather-long-folder-name/another-long-folder-name/movies/big.iso";
      w.UpdateStatusBar();
    } else if (!text.isEmpty()) {
      w.StatusBar->SetPanelText(panel, text);
    }
    QWidget* widget = w.StatusBar->Panel(panel);
    const auto [first, last] = InkColumns(widget, paper);
    const QString shown = w.StatusBar->PanelText(panel) + " in " + QString::number(widget->width()) + " px";
    QVERIFY2(first >= 0, qPrintable(shown));
    // Frame (1 px), then the margin, on both sides.
    const int margin = 1 + tavrin::TStatusBar::TextMargin;
    QVERIFY2(first >= margin, qPrintable(QString("text starts at %1: ").arg(first) + shown));
    QVERIFY2(last <= widget->width() - 1 - margin, qPrintable(QString("text ends at %1: ").arg(last) + shown));
    QCOMPARE(w.StatusBar->TextRect(panel), widget->rect().adjusted(margin, 1, -margin, -1));
    if (panel == 1) {
      // The whole text is drawn: the panel is wider than its width where the
      // text needs it, and only there.
      const int advance = w.StatusBar->fontMetrics().horizontalAdvance(w.StatusBar->PanelText(1));
      // The drawn ink may fall up to 2 pixels short of the font's advance, since the end columns
      // can be blank.
      QVERIFY2(last - first + 1 >= advance - 2, qPrintable(shown));
      const int width = w.StatusBar->PanelWidth(1);
      QCOMPARE(widget->width(), std::max(width - 2, advance + 2 * margin));
    }
  }

  // Every top-level menu and every item except separators has text. Both lists, the page control
  // and every status panel have an accessible name.
  void everyMenuItemAndControlHasAName() {
    TfrmMain& w = *FWindow;
    for (QMenuBar* bar : {w.tabCut->mmCut, w.tabPaste->mmPaste}) {
      for (QAction* top : bar->actions()) {
        QVERIFY(!top->text().isEmpty());
        for (QAction* item : top->menu()->actions())
          QVERIFY2(item->isSeparator() || !item->text().isEmpty(), qPrintable(item->objectName()));
      }
    }
    for (QWidget* control : std::initializer_list<QWidget*>{w.tabCut->lvCut, w.tabPaste->lvPaste, w.PageControl})
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    for (int i = 0; i < tavrin::TStatusBar::PanelCount; ++i)
      QVERIFY(!w.StatusBar->Panel(i)->accessibleName().isEmpty());
  }
};

QTEST_MAIN(ShellMainTest)
#include "shell_main_test.moc"
