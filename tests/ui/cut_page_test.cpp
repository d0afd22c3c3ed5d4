// The split page: source, preview, piece sizes and the custom-size dialog.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "CutPreviewModel.h"
#include "FileSize.h"
#include "MailLimitDialog.h"
#include "Main.h"
#include "NativePath.h"
#include "StatusBar.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using namespace tavrin;
using tavrin::test::TDialogScript;
using tavrin::test::TModalScript;
using tavrin::test::TScratch;

// Drives the split page of the main window through its menus, preview list and modal dialogs with
// Qt Test, checking the source file, piece size, piece count, status text and message boxes after
// each step. Each test gets a fresh scratch folder, a dialog script that records message boxes and
// answers file dialogs, and a new window published through the global frmMain; cleanup tears them
// down in reverse order. Modal dialogs are answered by TModalScript callbacks, which read what the
// dialog shows and then act on it. Data-driven cases pair a _data function with a test whose
// QFETCH reads each row back, and this metatype lets those rows carry the dialog actions as
// std::function values.
Q_DECLARE_METATYPE(std::function<void(TdlgFileSize&)>)

namespace {

// A menu item of the window, by its name.
QAction* Item(const TfrmMain& w, const char* name) { return w.findChild<QAction*>(name); }

// Panel 1 of the status bar holds the split-size or piece-count text that the tests compare.
QString SizeStatus(const TfrmMain& w) { return w.findChild<TStatusBar*>()->PanelText(1); }

// Reads column 0 of the preview's model in row order, giving the piece names as the list shows
// them; an empty model gives an empty list.
QStringList PreviewNames(const TfrmMain& w) {
  QStringList names;
  const auto* model = w.tabCut->lvCut->model();
  for (int row = 0; row < model->rowCount(); ++row)
    names << model->index(row, 0).data(Qt::DisplayRole).toString();
  return names;
}

}  // namespace

class CutPageTest : public QObject {
  Q_OBJECT

private:
  // A fresh window for each test; frmMain holds the same raw pointer, so it must be cleared before
  // this is reset.
  std::unique_ptr<TfrmMain> FWindow;
  // Records message boxes and file dialogs; tests assert Boxes.Shown is empty to prove that no
  // warning appeared.
  std::unique_ptr<TDialogScript> FScript;
  // Scratch folder for the sample files; init stops the test if it could not be made.
  std::unique_ptr<TScratch> FDir;

  QString PathOf(const QString& name) const { return FDir->PathOf(name); }
  // Makes a file of exactly size bytes in the scratch folder and returns its path, which the tests
  // then pass through Native.
  QString Sample(const QString& name, qint64 size) const { return FDir->MakeSample(name, size); }
  static std::string Native(const QString& path) { return ToNative(path); }

private slots:
  // Builds the scratch folder first, then the dialog script, then the window, and points frmMain
  // at the new window last.
  void init() {
    FDir = std::make_unique<TScratch>();
    QVERIFY(FDir->IsValid());
    FScript = std::make_unique<TDialogScript>();
    FWindow = std::make_unique<TfrmMain>();
    frmMain = FWindow.get();
  }

  // Undoes init in reverse, clearing frmMain first so nothing reaches the window while it is being
  // destroyed.
  void cleanup() {
    frmMain = nullptr;
    FWindow.reset();
    FScript.reset();
    FDir.reset();
  }

  // The recovery items say what each amount means for the plan shown:
  // pieces' worth (a percentage is whole pieces, rounded up) and size. No
  // source, no plan: the items' own words.
  void recoveryItemsSayWhatTheyCost() {
    TfrmMain& w = *FWindow;
    const auto captions = [&w] {
      QStringList texts;
      for (QAction* item : w.tabCut->mnuCutRecovery->actions()) texts << item->text();
      return texts;
    };
    // With no source there is no plan, so these are the bare captions with no cost added.
    const QStringList plain = {"作成しない(&N)", "1 個分(&1)", "2 個分(&2)", "3 個分(&3)", "5%(&5)", "10%(&T)"};
    QCOMPARE(captions(), plain);
    // 3,000,000 bytes at the default 1457664-byte piece need three pieces; 5% and 10% of three
    // pieces both round up to one whole piece.
    w.tabCut->SetCutSource(ToNative(FDir->MakeSample("data.bin", 3000000)));  // three floppy pieces
    QCOMPARE(captions(), QStringList({"作成しない(&N)", "1 個分(&1)（約 1 MB）", "2 個分(&2)（約 3 MB）",
                                      "3 個分(&3)（約 4 MB）", "5%(&5)（1 個分、約 1 MB）", "10%(&T)（1 個分、約 1 MB）"}));
    Item(w, "mnu125")->trigger();  // the plan changes with the size
    QCOMPARE(captions()[3], QString("3 個分(&3)（約 4 MB）"));
    // At 1250304 bytes per piece, 2,000,000 bytes need only two pieces, so the three-piece item is
    // capped at two pieces' worth.
    w.tabCut->SetCutSource(ToNative(FDir->MakeSample("small.bin", 2000000)));  // two pieces
    QCOMPARE(captions()[3], QString("3 個分(&3)（2 個分、約 2 MB）"));
  }

  void previewFollowsSourceAndSize() {
    TfrmMain& w = *FWindow;
    const QString source = Sample("data.bin", 3000000);
    w.tabCut->SetCutSource(Native(source));
    QCOMPARE(w.tabCut->FSourceFile, Native(source));
    // 3,000,000 / 1,457,664 ≈ 2.06, so three pieces, named after the source's base name and
    // numbered from 000.
    QCOMPARE(PreviewNames(w), QStringList({"data.000", "data.001", "data.002"}));
    QVERIFY(!w.tabCut->lvCut->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // 3,000,000 / 730,112 ≈ 4.1 rounds up to five pieces.
    Item(w, "mnu720")->trigger();
    QCOMPARE(w.tabCut->FSplitSize, 730112);
    QCOMPARE(PreviewNames(w),
             QStringList({"data.000", "data.001", "data.002", "data.003", "data.004"}));
    // A pop item acts on the same setting as its mnu twin; 3,000,000 / 1,250,304 ≈ 2.4 gives three
    // pieces.
    Item(w, "pop125")->trigger();
    QCOMPARE(w.tabCut->FSplitSize, 1250304);
    QCOMPARE(PreviewNames(w).size(), 3);
    QVERIFY(FScript->Boxes.Shown.empty());

    // The row is as wide as the longest name needs.
    const QString last = PreviewNames(w).back();
    const int rowWidth = w.tabCut->lvCut->sizeHintForIndex(w.tabCut->lvCut->model()->index(2, 0)).width();
    // The row's size hint must be at least 16 pixels wider than the text advance of the longest
    // name.
    QVERIFY(rowWidth >= QFontMetrics(w.tabCut->lvCut->font()).horizontalAdvance(last) + 16);
  }

  void presetWithoutSourceKeepsPreviewEmpty() {
    TfrmMain& w = *FWindow;
    // Without a source, a preset still changes the size but builds no preview rows and shows no
    // box.
    Item(w, "mnu720")->trigger();
    QCOMPARE(w.tabCut->FSplitSize, 730112);
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), 0);
    QVERIFY(FScript->Boxes.Shown.empty());
  }

  void emptySourceRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("vanished name") << "vanished";
  }
  void emptySourceRefused() {
    QFETCH(QString, kind);
    TfrmMain& w = *FWindow;
    const QString good = Sample("good.dat", 100);
    w.tabCut->SetCutSource(Native(good));

    // For "vanished" this path is never created, so it names nothing on disk.
    QString refused = PathOf("refused");
    if (kind == "empty") refused = Sample("empty.dat", 0);
    if (kind == "folder") QVERIFY(!FDir->MakeFolder("refused").isEmpty());
    w.tabCut->SetCutSource(Native(refused));

    // All three kinds give the same single warning, and the earlier good source and its one-piece
    // preview stay.
    QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
    QCOMPARE(FScript->Boxes.Shown[0].Text, QString("ファイルサイズが0バイトなので分割することができません。"));
    QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("注意"));
    QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONWARNING | MB_OK));
    QCOMPARE(w.tabCut->FSourceFile, Native(good));
    QCOMPARE(PreviewNames(w), QStringList({"good.000"}));
  }

  void openCommandKeepsLastName() {
    TfrmMain& w = *FWindow;
    const QString first = Sample("movie.avi", 2000000);
    // The script answers the next open dialog with this file.
    FScript->OpenFiles = {{first}};
    w.tabCut->mnuCutOpen->trigger();
    const auto opened = [this] { return FScript->Dialogs(test::TFileDialogKind::Open); };
    QCOMPARE(opened().size(), std::size_t(1));
    QCOMPARE(opened()[0].Title, QString("分割するファイルを選択する"));
    QCOMPARE(opened()[0].Filter, QString("すべてのファイル(*.*)|*.*"));
    QVERIFY(!opened()[0].MultiSelect);
    QCOMPARE(w.tabCut->FSourceFile, Native(first));
    QCOMPARE(PreviewNames(w), QStringList({"movie.000", "movie.001"}));

    // Cancel: the dialog starts at the last name, and nothing changes.
    w.tabCut->btnCutOpen->click();
    // The second dialog, which is cancelled, was started on the first file's name, and the source
    // and its two-piece preview are unchanged.
    QCOMPARE(opened().size(), std::size_t(2));
    QCOMPARE(opened()[1].FileName, first);
    QCOMPARE(w.tabCut->FSourceFile, Native(first));
    QCOMPARE(PreviewNames(w).size(), 2);
    QVERIFY(FScript->Boxes.Shown.empty());
  }

  void previewLimit_data() {
    QTest::addColumn<qint64>("sourceSize");
    QTest::addColumn<int>("rows");
    // With a 1-byte piece the source's byte count equals its piece count, and 32767 is the most
    // the preview accepts.
    QTest::newRow("32767 pieces fill the preview") << qint64(32767) << 32767;
    QTest::newRow("32768 pieces are refused") << qint64(32768) << 0;
    QTest::newRow("40000 pieces are refused") << qint64(40000) << 0;
  }
  void previewLimit() {
    QFETCH(qint64, sourceSize);
    QFETCH(int, rows);
    TfrmMain& w = *FWindow;
    const QString source = Sample("big.dat", sourceSize);
    // Set directly, bypassing the menus, so that pieces equal source bytes.
    w.tabCut->FSplitSize = 1;
    w.tabCut->SetCutSource(Native(source));
    QCOMPARE(w.tabCut->lvCut->model()->rowCount(), rows);
    // The source stays, so Execute can still split it.
    QCOMPARE(w.tabCut->FSourceFile, Native(source));
    if (rows > 0) {
      QVERIFY(FScript->Boxes.Shown.empty());
      // Numbering starts at 000, so the 32767th name ends in 32766.
      QCOMPARE(w.tabCut->lvCut->model()->index(rows - 1, 0).data().toString(), QString("big.32766"));
    } else {
      // A refused plan leaves no rows and shows one error box.
      QCOMPARE(FScript->Boxes.Shown.size(), std::size_t(1));
      QCOMPARE(FScript->Boxes.Shown[0].Text, QString("32768以上には分割できません。"));
      QCOMPARE(FScript->Boxes.Shown[0].Caption, QString("エラー"));
      QCOMPARE(FScript->Boxes.Shown[0].Flags, unsigned(MB_ICONERROR | MB_OK));
    }
  }

  void sizeMarks_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("marked");  // 0 1.44, 1 1.25, 2 720, 3 other
    // Only the exact preset byte counts mark a preset. Any other size marks the custom item at
    // index 6, including 1457152, which is 512 bytes under 1.44, and 4 GiB, which is one byte over
    // the FAT32 size.
    QTest::newRow("1457664") << qint64(1457664) << 0;
    QTest::newRow("1250304") << qint64(1250304) << 1;
    QTest::newRow("730112") << qint64(730112) << 2;
    QTest::newRow("CD-R") << qint64(737280000) << 3;
    QTest::newRow("DVD") << qint64(4700372992) << 4;
    QTest::newRow("FAT32") << qint64(4294967295) << 5;
    QTest::newRow("1457152, custom") << qint64(1457152) << 6;
    QTest::newRow("1 byte") << qint64(1) << 6;
    QTest::newRow("4 GiB") << qint64(4) * 1024 * 1024 * 1024 << 6;
    QTest::newRow("700 MiB is no CD-R") << qint64(700) * 1024 * 1024 << 6;
  }
  void sizeMarks() {
    QFETCH(qint64, size);
    QFETCH(int, marked);
    TfrmMain& w = *FWindow;
    // Set directly so that only the marking done on opening the menu is tested.
    w.tabCut->FSplitSize = size;
    // Opening either menu sets the marks of both.
    emit w.tabCut->mnuCutSize->aboutToShow();
    // names[i] lines up with the marked index, and the mnu and pop items of each name must agree.
    const char* const names[] = {"144", "125", "720", "CD", "DVD", "FAT32", "000"};
    for (int i = 0; i < 7; ++i) {
      QVERIFY2(Item(w, (std::string("mnu") + names[i]).c_str())->isChecked() == (i == marked), names[i]);
      QVERIFY2(Item(w, (std::string("pop") + names[i]).c_str())->isChecked() == (i == marked), names[i]);
    }
  }

  // Both size menus: the floppies as they were, the discs and FAT32 after a
  // separator, then the count, the mail limit and the custom size; each
  // preset sets its size and its text.
  void sizeMenusOfferTheDiscPresets() {
    TfrmMain& w = *FWindow;
    const QStringList expected{"2HD(1.&44MB)", "2HD(1.&25MB)", "2DD(&720KB)", "-", "CD-R 700MB(&C)", "DVD±R 4.7GB(&D)",
                               "FAT32 最大(&F)", "-", "N 個に分割(&N)...", "メール添付用(&M)...",
                               "その他(&O)..."};
    // Both menus must list the same items in the same order, with separators compared as "-".
    for (const QMenu* menu : {w.tabCut->mnuCutSize, w.tabCut->popSize}) {
      QStringList captions;
      for (const QAction* item : menu->actions()) captions << (item->isSeparator() ? QString("-") : item->text());
      QCOMPARE(captions, expected);
    }
    // A 3000-byte source fits in one piece under every preset listed below.
    const QString source = Sample("video.bin", 3000);
    w.tabCut->SetCutSource(Native(source));
    const struct {
      const char* Item;
      qint64 Size;
      const char* Status;
    } rows[] = {{"mnuCD", 737280000, "分割サイズ : CD-R(700MB)"},
                {"popDVD", 4700372992, "分割サイズ : DVD±R(4.7GB)"},
                {"mnuFAT32", 4294967295, "分割サイズ : FAT32(4GB-1)"},
                {"pop144", 1457664, "分割サイズ : 2HD(1.44MB)"}};
    // Each preset, from either menu, sets the size and the status text and rebuilds the preview.
    for (const auto& row : rows) {
      Item(w, row.Item)->trigger();
      QCOMPARE(w.tabCut->FSplitSize, row.Size);
      QCOMPARE(w.StatusBar->PanelText(1), QString::fromUtf8(row.Status));
      QCOMPARE(PreviewNames(w), QStringList{"video.000"});
    }
    QVERIFY(FScript->Boxes.Shown.empty());
  }

  void sizeButtonPopsMenuUnderItself() {
    TfrmMain& w = *FWindow;
    w.show();
    // The popup's position is only meaningful once the window is mapped on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tabCut->FSplitSize = 730112;
    w.tabCut->btnCutSize->click();
    // The menu opens asynchronously after the click, so QTRY polls until it is visible.
    QTRY_VERIFY(w.tabCut->popSize->isVisible());
    // The menu's top-left corner sits at the button's bottom-left corner, in screen coordinates.
    QCOMPARE(w.tabCut->popSize->pos(), w.tabCut->btnCutSize->mapToGlobal(QPoint(0, w.tabCut->btnCutSize->height())));
    QVERIFY(Item(w, "pop720")->isChecked());
    QVERIFY(Item(w, "mnu720")->isChecked());
    w.tabCut->popSize->close();
  }

  void customSizeDialog_data() {
    using TAct = std::function<void(TdlgFileSize&)>;
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QString>("shownNumber");
    QTest::addColumn<QString>("shownUnit");
    QTest::addColumn<TAct>("act");
    QTest::addColumn<qint64>("after");

    // Of these five actions, OK and Enter accept the dialog; Cancel, Esc and the close box dismiss
    // it.
    const TAct ok = [](TdlgFileSize& d) { d.OKBtn->click(); };
    const TAct enter = [](TdlgFileSize& d) { QTest::keyClick(&d, Qt::Key_Return); };
    const TAct cancel = [](TdlgFileSize& d) { d.CancelBtn->click(); };
    const TAct esc = [](TdlgFileSize& d) { QTest::keyClick(&d, Qt::Key_Escape); };
    const TAct closeBox = [](TdlgFileSize& d) { d.close(); };
    // Replaces the whole number, chooses the unit by index (0 bytes, 1 KB, 2 MB, as checked
    // below), then presses OK.
    const auto type = [](const char* text, int unit) {
      return TAct([=](TdlgFileSize& d) {
        d.edtCutSize->selectAll();
        QTest::keyClicks(d.edtCutSize, QString::fromUtf8(text));
        d.cmbRank->setCurrentIndex(unit);
        d.OKBtn->click();
      });
    };
    const TAct up = [](TdlgFileSize& d) {
      QTest::keyClick(d.edtCutSize, Qt::Key_Up);
      d.OKBtn->click();
    };

    // 1457664 bytes is 1423.5 KB, and the field shows it truncated as 1,423, so accepting stores
    // 1423 × 1024 = 1457152 while each dismissal keeps 1457664.
    QTest::newRow("1.44 MB, OK") << qint64(1457664) << "1,423" << "KB" << ok << qint64(1457152);
    QTest::newRow("1.44 MB, Enter") << qint64(1457664) << "1,423" << "KB" << enter << qint64(1457152);
    QTest::newRow("1.44 MB, Cancel") << qint64(1457664) << "1,423" << "KB" << cancel << qint64(1457664);
    QTest::newRow("1.44 MB, Esc") << qint64(1457664) << "1,423" << "KB" << esc << qint64(1457664);
    QTest::newRow("1.44 MB, close box") << qint64(1457664) << "1,423" << "KB" << closeBox << qint64(1457664);
    // 730112 is exactly 713 KB, so accepting keeps the same size.
    QTest::newRow("720 KB kept") << qint64(730112) << "713" << "KB" << ok << qint64(730112);
    // Below 32768 the size is shown in bytes; 32768 is shown as 32 KB.
    QTest::newRow("32767 bytes") << qint64(32767) << "32,767" << "ﾊﾞｲﾄ" << ok << qint64(32767);
    QTest::newRow("32768 bytes") << qint64(32768) << "32" << "KB" << ok << qint64(32768);
    // The up key raises the number by one: 33 KB is 33792 bytes.
    QTest::newRow("up key") << qint64(32768) << "32" << "KB" << up << qint64(33 * 1024);
    // At 32767 bytes the up key leaves the number as it is, so OK keeps 32767.
    QTest::newRow("up key stops at 32767") << qint64(32767) << "32,767" << "ﾊﾞｲﾄ" << up << qint64(32767);
    QTest::newRow("2,048 MB fits") << qint64(1457664) << "1,423" << "KB" << type("2,048", 2)
                                   << qint64(2048) * 1024 * 1024;
    QTest::newRow("32767 MB fits") << qint64(1457664) << "1,423" << "KB" << type("32767", 2)
                                   << qint64(32767) * 1024 * 1024;
    // Typing 0 is not taken: the field stays at 1,423, and with KB chosen the result is 1457152.
    QTest::newRow("0 keeps the last number") << qint64(1457664) << "1,423" << "KB" << type("0", 1)
                                             << qint64(1457152);
    // "x" is not taken either, so 32 stays, and with bytes chosen the size becomes 32 bytes.
    QTest::newRow("letters are not taken") << qint64(32768) << "32" << "KB" << type("x", 0)
                                           << qint64(32);
  }
  void customSizeDialog() {
    QFETCH(qint64, before);
    QFETCH(QString, shownNumber);
    QFETCH(QString, shownUnit);
    using TAct = std::function<void(TdlgFileSize&)>;
    QFETCH(TAct, act);
    QFETCH(qint64, after);
    TfrmMain& w = *FWindow;
    w.tabCut->FSplitSize = before;

    QString seenNumber, seenUnit;
    bool focusOnOk = false;
    // Runs when the dialog opens modally, recording its number, unit and whether OK has focus
    // before acting on it.
    TModalScript<TdlgFileSize> script([&](TdlgFileSize& d) {
      seenNumber = d.edtCutSize->text();
      seenUnit = d.cmbRank->currentText();
      focusOnOk = d.focusWidget() == d.OKBtn;
      act(d);
    });
    Item(w, "mnu000")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(seenNumber, shownNumber);
    QCOMPARE(seenUnit, shownUnit);
    QVERIFY(focusOnOk);
    QCOMPARE(w.tabCut->FSplitSize, after);
    // The dialog is gone on every path.
    QVERIFY(w.findChildren<TdlgFileSize*>().isEmpty());

    emit w.tabCut->popSize->aboutToShow();
    // These rows only yield floppy sizes or custom ones, so any other result must mark the custom
    // item in both menus.
    const bool preset = after == 1457664 || after == 1250304 || after == 730112;  // no disc size is typed here
    QCOMPARE(Item(w, "mnu000")->isChecked(), !preset);
    QCOMPARE(Item(w, "pop000")->isChecked(), !preset);
  }

  // "N 個に分割": N pieces whenever the size is at least N x (N - 1), whether
  // it divides or not; the choice stays for the next file.
  void partsItem_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<qint64>("size");
    for (const int n : {2, 3, 7, 1000}) {
      // least = n(n−1); for n = 3 that is 6 bytes, ceil(6/3) = 2 bytes per piece, so three pieces.
      // n × 4099 and one byte more test exact and inexact division.
      const qint64 least = qint64(n) * (n - 1);
      QTest::addRow("%d pieces, %lld bytes (least)", n, least) << n << least;
      QTest::addRow("%d pieces, divides", n) << n << qint64(n) * 4099;
      QTest::addRow("%d pieces, does not divide", n) << n << qint64(n) * 4099 + 1;
    }
  }
  void partsItem() {
    QFETCH(int, parts);
    QFETCH(qint64, size);
    TfrmMain& w = *FWindow;
    QString label;
    // Enters the wanted count and accepts the dialog.
    TModalScript<QInputDialog> script([&](QInputDialog& d) {
      label = d.labelText();
      d.setIntValue(parts);
      d.accept();
    });
    Item(w, "mnuParts")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(label, QString("分割する数を指定してください（2～32,767）。"));
    QCOMPARE(w.tabCut->FSplitParts, qint64(parts));
    // Counts are shown with digit grouping, so 1000 appears as 1,000.
    const QString countText = parts == 1000 ? QString("1,000") : QString::number(parts);
    QCOMPARE(SizeStatus(w), QString("分割数 : %1 個").arg(countText));

    w.tabCut->SetCutSource(Native(Sample("data.bin", size)));
    QCOMPARE(PreviewNames(w).size(), parts);
    // The piece size is the byte count divided by the piece count and rounded up: (size + parts −
    // 1) / parts.
    QCOMPARE(w.tabCut->FSplitSize, (size + parts - 1) / parts);
    QCOMPARE(SizeStatus(w), QString("分割数 : %1 個").arg(countText));
    // The next file gets its own piece size for the same count.
    w.tabCut->SetCutSource(Native(Sample("other.bin", size * 3)));
    QCOMPARE(PreviewNames(w).size(), parts);
    // The count is kept, not the size, so three times the bytes gives the same count with a
    // recomputed piece size.
    QCOMPARE(w.tabCut->FSplitSize, (size * 3 + parts - 1) / parts);
    emit w.tabCut->popSize->aboutToShow();
    QVERIFY(Item(w, "mnuParts")->isChecked());
    QVERIFY(Item(w, "popParts")->isChecked());
    QVERIFY(!Item(w, "mnu144")->isChecked());
    QVERIFY(FScript->Boxes.Shown.empty());
  }

  // A file smaller than N x (N - 1) gives fewer pieces: the preview and the
  // status bar show the real count.
  void partsOfASmallFileShowTheRealCount() {
    TfrmMain& w = *FWindow;
    TModalScript<QInputDialog> script([](QInputDialog& d) {
      d.setIntValue(7);
      d.accept();
    });
    Item(w, "popParts")->trigger();
    QVERIFY(script.Done());
    // ceil(10/7) = 2 bytes per piece, so 10 bytes make five pieces, and the status shows 5 rather
    // than 7.
    w.tabCut->SetCutSource(Native(Sample("small.bin", 10)));
    QCOMPARE(PreviewNames(w), QStringList({"small.000", "small.001", "small.002", "small.003", "small.004"}));
    QCOMPARE(SizeStatus(w), QString("分割数 : 5 個"));
    // A preset ends the count.
    Item(w, "mnu720")->trigger();
    // After a preset, FSplitParts is back to 0 and the status names the preset instead of a count.
    QCOMPARE(w.tabCut->FSplitParts, 0);
    QCOMPARE(SizeStatus(w), QString("分割サイズ : 2DD(720KB)"));
  }

  void partsCancelledKeepsTheSize() {
    TfrmMain& w = *FWindow;
    // Rejecting leaves the count at 0 and the default 1457664 size, still marked as 1.44.
    TModalScript<QInputDialog> script([](QInputDialog& d) { d.reject(); });
    Item(w, "mnuParts")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(w.tabCut->FSplitParts, 0);
    QCOMPARE(w.tabCut->FSplitSize, 1457664);
    QVERIFY(Item(w, "mnu144")->isChecked());
    QVERIFY(!Item(w, "mnuParts")->isChecked());
  }

  // "メール添付用": the largest piece whose base64 form with CR LF every 76
  // characters, plus 64 KiB, fits the limit (the encoding itself is checked
  // against base64 in the console's test).
  void mailItem_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("piece");
    QTest::addColumn<QString>("status");
    // Unit indexes are 0 KB, 1 MB and 2 GB; 25,000 KB gives the same piece and status as 25 MB.
    QTest::newRow("10 MB") << 10 << 1 << qint64(7259799) << "分割サイズ : 7,259,799バイト（メール 10MB）";
    QTest::newRow("20 MB") << 20 << 1 << qint64(14567490) << "分割サイズ : 14,567,490バイト（メール 20MB）";
    QTest::newRow("25 MB") << 25 << 1 << qint64(18221337) << "分割サイズ : 18,221,337バイト（メール 25MB）";
    QTest::newRow("25,000 KB") << 25000 << 0 << qint64(18221337) << "分割サイズ : 18,221,337バイト（メール 25MB）";
    QTest::newRow("1 GB") << 1 << 2 << qint64(730721337) << "分割サイズ : 730,721,337バイト（メール 1GB）";
  }
  void mailItem() {
    QFETCH(int, number);
    QFETCH(int, unit);
    QFETCH(qint64, piece);
    QFETCH(QString, status);
    TfrmMain& w = *FWindow;
    int shownNumber = 0;
    QString shownUnit;
    TModalScript<TdlgMailLimit> script([&](TdlgMailLimit& d) {
      // Captured before the script changes anything, so this is the dialog's starting value.
      shownNumber = d.upMailLimit->value();
      shownUnit = d.cmbMailUnit->currentText();
      d.upMailLimit->setValue(number);
      d.cmbMailUnit->setCurrentIndex(unit);
      d.OKBtn->click();
    });
    Item(w, "mnuMail")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(shownNumber, 25);  // 25 MB, what most mail services take
    QCOMPARE(shownUnit, QString("MB"));
    QCOMPARE(w.tabCut->FSplitSize, piece);
    QCOMPARE(SizeStatus(w), status);
    // A new source keeps the mail piece size and its status text.
    w.tabCut->SetCutSource(Native(Sample("data.bin", 100)));
    QCOMPARE(SizeStatus(w), status);  // kept for the next file
    emit w.tabCut->mnuCutSize->aboutToShow();
    QVERIFY(Item(w, "mnuMail")->isChecked());
    QVERIFY(!Item(w, "mnu000")->isChecked());
  }

  // "番号を 001 から始める": off at every start; the preview follows it.
  void numberingFromOne() {
    TfrmMain& w = *FWindow;
    QAction* fromOne = Item(w, "mnuCutFromOne");
    QVERIFY(fromOne);
    QCOMPARE(fromOne->text(), QString("番号を 001 から始める(&1)"));
    QVERIFY(fromOne->isCheckable());
    QVERIFY(!fromOne->isChecked());
    // Three pieces; toggling the option shifts every name by one, in both directions.
    w.tabCut->SetCutSource(Native(Sample("data.bin", 3000000)));
    fromOne->trigger();
    QCOMPARE(PreviewNames(w), QStringList({"data.001", "data.002", "data.003"}));
    fromOne->trigger();
    QCOMPARE(PreviewNames(w), QStringList({"data.000", "data.001", "data.002"}));
    // Not remembered: a new window starts with it off.
    fromOne->trigger();
    // The option is left on, then a new window replaces the old one; the new window must start
    // unchecked.
    FWindow = std::make_unique<TfrmMain>();
    frmMain = FWindow.get();
    QVERIFY(!Item(*FWindow, "mnuCutFromOne")->isChecked());
  }

  void customSizeDialogLooks() {
    TfrmMain& w = *FWindow;
    QString label1;
    QStringList units;
    QSize client;
    QString caption;
    // Captures the dialog's caption, size, label and unit list, then cancels so the size is
    // unchanged.
    TModalScript<TdlgFileSize> script([&](TdlgFileSize& d) {
      label1 = d.Label1->text();
      for (int i = 0; i < d.cmbRank->count(); ++i) units << d.cmbRank->itemText(i);
      client = d.size();
      caption = d.windowTitle();
      d.CancelBtn->click();
    });
    Item(w, "pop000")->trigger();
    QVERIFY(script.Done());
    QCOMPARE(caption, QString("分割サイズ指定"));
    // The dialog's outer size must be exactly 280 × 197.
    QCOMPARE(client, QSize(280, 197));
    QCOMPARE(label1, QString("分割するサイズを指定してください。\n\n   参考:\n"
                             "     1,024バイト = 1KB\n     1,024KB = 1MB"));
    QCOMPARE(units, QStringList({"ﾊﾞｲﾄ", "KB", "MB"}));
  }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(CutPageTest)
#include "cut_page_test.moc"
