// The About box: version text, Readme.txt read afresh at each opening, the
// built-in notice, the error box for a read-me that can't be read, its place
// in the middle of the screen, and captions without the program's name added.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QTextBlock>
#include <QtTest>
#include <unistd.h>

#include "About.h"
#include "Application.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using tavrin::test::TDialogScript;
using tavrin::test::TScratch;

namespace {

// Walks the memo's document from begin() until a block is invalid, one string per block, so the
// comparisons see the lines exactly as the box split them, empty lines included.
QStringList Lines(const QPlainTextEdit* memo) {
  QStringList lines;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

// Short name for TScratch::WriteFile; callers wrap the boolean in QVERIFY so that a failed write
// stops the row before a box is built on a missing or partial file.
bool WriteFile(const QString& path, const QByteArray& bytes) { return TScratch::WriteFile(path, bytes); }

}  // namespace

// Each slot builds its own TfrmAbout on a read-me path inside a fresh scratch folder, usually with
// a nullptr parent; a TDialogScript made first gives Boxes.Shown, which is checked for the message
// boxes the constructor raised.
class ShellAboutTest : public QObject {
  Q_OBJECT

private slots:
  // The path names a file that is never written, so the box falls back to the built-in notice;
  // Boxes.Shown stays empty, so a file that is absent raises no box, unlike one that can't be
  // read.
  void versionAndBuiltInNoticeWithoutReadme() {
    TDialogScript script;
    TScratch dir;
    TfrmAbout box(nullptr, dir.PathOf("Readme.txt"));
    QCOMPARE(box.windowTitle(), QString("バージョン情報"));
    QCOMPARE(box.lblName->text(), QString("Tavrin"));
    QVERIFY(box.lblName->font().bold());
    QCOMPARE(box.lblFileVersion->text(), QString("2.2.2 (Build 55)"));
    // geometry().right() is inclusive, so adding 1 gives the first pixel past the label: its right
    // edge must sit at x 438 inside the box.
    QCOMPARE(box.lblFileVersion->geometry().right() + 1, 438);
    QCOMPARE(Lines(box.memReadme), TfrmAbout::BuiltInNotice());
    QCOMPARE(TfrmAbout::BuiltInNotice().size(), 9);
    QVERIFY(TfrmAbout::BuiltInNotice()[5].isEmpty());
    QVERIFY(script.Boxes.Shown.empty());
  }

  // Each row gives raw file bytes and the lines the memo must show. CR LF, a lone CR and a lone LF
  // each end a line. A line end at the very end adds no empty line. Two ends in a row keep the
  // empty line between them: "a\r\n\rb\nc" gives a, "", b, c.
  void readmeIsSplitAtEveryLineEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two"};
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << QStringList{"one", "two"};
    QTest::newRow("lone LF") << QByteArray("one\ntwo\n") << QStringList{"one", "two"};
    QTest::newRow("mixed, empty line kept") << QByteArray("a\r\n\rb\nc") << QStringList{"a", "", "b", "c"};
    QTest::newRow("Japanese UTF-8") << QByteArray("分割と結合\n") << QStringList{"分割と結合"};
    QTest::newRow("Shift_JIS from Windows") << QByteArray("\x95\xaa\x8a\x84\r\n") << QStringList{"分割"};
    QTest::newRow("long line unbroken") << QByteArray(500, 'x') << QStringList{QString(500, 'x')};
  }

  void readmeIsSplitAtEveryLineEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TDialogScript script;
    TScratch dir;
    const QString path = dir.PathOf("Readme.txt");
    QVERIFY(WriteFile(path, bytes));
    TfrmAbout box(nullptr, path);
    QCOMPARE(Lines(box.memReadme), lines);
    // With wrapping off, the 500-character row also stays one visual line, not only one block.
    QCOMPARE(box.memReadme->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(script.Boxes.Shown.empty());
  }

  // The three boxes are temporaries on the same path. Each constructor reads the file again, so
  // rewriting it between constructions changes what the next box shows. Removing the file brings
  // back the built-in notice.
  void readmeIsReadAfreshAtEachOpening() {
    TDialogScript script;
    TScratch dir;
    const QString path = dir.PathOf("Readme.txt");
    QVERIFY(WriteFile(path, "first\n"));
    QCOMPARE(Lines(TfrmAbout(nullptr, path).memReadme), QStringList{"first"});
    QVERIFY(WriteFile(path, "second\n"));
    QCOMPARE(Lines(TfrmAbout(nullptr, path).memReadme), QStringList{"second"});
    QVERIFY(QFile::remove(path));
    QCOMPARE(Lines(TfrmAbout(nullptr, path).memReadme), TfrmAbout::BuiltInNotice());
  }

  void unreadableReadmeGivesTheErrorBoxAndTheNotice() {
    TDialogScript script;
    TScratch dir;
    QString path;
    // A normal user gets a written file with every permission bit cleared, so opening it fails.
    // Under root the test needs a regular file that still refuses to open for reading, and skips
    // when the probe shows there is none. It then expects one error box naming the path and a box
    // that still shows the version and the notice.
    if (geteuid() != 0) {
      path = dir.PathOf("Readme.txt");
      QVERIFY(WriteFile(path, "secret\n"));
      QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    } else {
      // Permission bits stop no root process; a write-only kernel setting does.
      path = "/proc/sys/vm/drop_caches";
      QFile probe(path);
      if (!QFileInfo(path).isFile() || probe.open(QIODevice::ReadOnly))
        QSKIP("no file here that root can't read");
    }
    TfrmAbout box(nullptr, path);
    // Exactly one box: the failed read reports once and then falls back without raising a second
    // box.
    QCOMPARE(script.Boxes.Shown.size(), std::size_t{1});
    QCOMPARE(script.Boxes.Shown[0].Text, "ファイル " + path + " は開けません.");
    QCOMPARE(script.Boxes.Shown[0].Caption, QString("Tavrin"));
    QCOMPARE(script.Boxes.Shown[0].Flags, unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK});
    QCOMPARE(box.lblFileVersion->text(), QString("2.2.2 (Build 55)"));
    QCOMPARE(Lines(box.memReadme), TfrmAbout::BuiltInNotice());
  }

  void captionsAreTheProgramsTextsAlone() {
    // The program's names as the start-up sets them. A display name would be
    // added to every caption by the window system ("バージョン情報 — Tavrin"):
    // none is set, so the display name follows the application name.
    tavrin::NameApplication();
    // NameApplication sets the application name "Tavrin" and the desktop file name "tavrin".
    QCOMPARE(QCoreApplication::applicationName(), QString("Tavrin"));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("tavrin"));
    // A different application name is set, and then the display name is read. Qt's display name
    // follows the application name only while none has been set, so getting "not-Tavrin" back
    // proves no display name was set. The second NameApplication call puts the real name back.
    QCoreApplication::setApplicationName("not-Tavrin");
    const QString displayName = QGuiApplication::applicationDisplayName();
    tavrin::NameApplication();
    QCOMPARE(displayName, QString("not-Tavrin"));

    TScratch dir;
    TfrmAbout box(nullptr, dir.PathOf("Readme.txt"));
    box.show();
    // Waiting for exposure makes sure the platform window exists, so windowHandle()->title() is
    // the caption the window system was given, with nothing added.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowHandle()->title(), QString("バージョン情報"));
  }

  void boxIsCentredOnTheScreen_data() {
    QTest::addColumn<bool>("withParent");
    QTest::newRow("owned by a window in the corner") << true;
    QTest::newRow("without a parent") << false;
  }

  // Two openings are made in turn. The owner sits at 10,10 with a size of 200 x 120, so a box
  // centred on its parent would land near the corner. The frame's centre must lie within 2 pixels
  // (Manhattan distance) of the centre of the screen's available area, with or without a parent;
  // the slack allows for halving odd sizes.
  void boxIsCentredOnTheScreen() {
    QFETCH(bool, withParent);
    TScratch dir;
    QWidget owner;
    owner.setGeometry(10, 10, 200, 120);  // centring on it would put the box in the corner
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    for (int opening = 0; opening < 2; ++opening) {  // each opening is a new box
      TfrmAbout box(withParent ? &owner : nullptr, dir.PathOf("Readme.txt"));
      box.show();
      QVERIFY(QTest::qWaitForWindowExposed(&box));
      const QPoint centre = box.frameGeometry().center();
      const QPoint screen = box.screen()->availableGeometry().center();
      QVERIFY2((centre - screen).manhattanLength() <= 2,
               qPrintable(QString("box centre %1,%2, screen centre %3,%4")
                              .arg(centre.x()).arg(centre.y()).arg(screen.x()).arg(screen.y())));
    }
  }

  void escapeAndReturnCloseTheBox_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int{Qt::Key_Escape};
    QTest::newRow("Return") << int{Qt::Key_Return};
  }

  void escapeAndReturnCloseTheBox() {
    QFETCH(int, key);
    TScratch dir;
    TfrmAbout box(nullptr, dir.PathOf("Readme.txt"));
    box.show();
    // Key clicks go to focusWidget(), which is only set for an active window, so this waits for
    // activation rather than exposure.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.btnOk));
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int{QDialog::Accepted});  // OK is the default and the cancel button
  }
};

QTEST_MAIN(ShellAboutTest)
#include "shell_about_test.moc"
