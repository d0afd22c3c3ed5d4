// The real file dialogs (ui/Dialogs.cpp): each filter reads exactly as the
// program writes it, "すべてのファイル(*.*)" once, and lists every file, names
// without a dot too; a filter of its own pattern lists only its files. The
// folder browser starts at the home folder.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QtTest>
#include <algorithm>

#include "Dialogs.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using tavrin::test::TModalScript;
using tavrin::test::TScratch;

namespace {

// The names the dialog lists in its folder, sorted, once the folder is read.
QStringList ListedNames(QFileDialog& dialog, int expected) {
  auto* view = dialog.findChild<QListView*>("listView");
  if (view == nullptr || view->model() == nullptr) return {"<no list>"};
  QStringList names;
  (void)QTest::qWaitFor([&] {  // the comparison tells what was listed
    names.clear();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
      names << view->model()->index(row, 0, root).data().toString();
    return names.size() == expected;
  });
  names.sort();
  return names;
}

}  // namespace

class ShellFileDialogTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void filtersReadAsWrittenAndListTheirFiles_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");    // the filter list, top to bottom
    QTest::addColumn<QStringList>("listed");   // the files under each filter, "|"-joined
    const QString all = "README|a.bat|b.txt";
    QTest::newRow("open, every file") << false << "すべてのファイル(*.*)|*.*"
                                      << QStringList{"すべてのファイル(*.*)"} << QStringList{all};
    QTest::newRow("save, batch file first")
        << true << "バッチファイル(*.bat)|*.bat|すべてのファイル(*.*)|*.*"
        << QStringList{"バッチファイル(*.bat)", "すべてのファイル(*.*)"} << QStringList{"a.bat", all};
    QTest::newRow("a text without its pattern") << false << "テキスト|*.txt;*.bat"
                                                << QStringList{"テキスト"} << QStringList{"a.bat|b.txt"};
  }

  void filtersReadAsWrittenAndListTheirFiles() {
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, listed);
    TScratch dir;
    for (const char* name : {"README", "a.bat", "b.txt"}) dir.MakeFile(name, "x");
    QStringList texts, files;
    TModalScript<QFileDialog> look([&](QFileDialog& dialog) {
      auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
      if (combo == nullptr) {
        texts << "<no filter list>";
        dialog.reject();
        return;
      }
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
      for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        combo->activated(i);  // what a choice by the user sends
        const int expected = int(listed.value(i).split('|').size());
        files << ListedNames(dialog, expected).join('|');
      }
      dialog.reject();
    });
    tavrin::TFileDialogOptions options;
    options.Filter = filter;
    options.InitialDir = dir.Path();
    if (save)
      QVERIFY(tavrin::ShowSaveDialog(options).isEmpty());
    else
      QVERIFY(tavrin::ShowOpenDialog(options).isEmpty());
    QVERIFY(look.Done());
    QCOMPARE(texts, shown);
    QCOMPARE(files, listed);
  }

  // The folder browser starts at the user's home folder, not at the folder
  // the program was started from.
  void folderBrowserStartsAtHome() {
    TScratch home, current;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", home.Path().toLocal8Bit());
    QVERIFY(QDir::setCurrent(current.Path()));
    QString shown;
    TModalScript<QFileDialog> look([&](QFileDialog& dialog) {
      shown = dialog.directory().absolutePath();
      dialog.reject();
    });
    const QString chosen = tavrin::BrowseForFolder("title");
    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    QVERIFY(chosen.isEmpty());
    QVERIFY(look.Done());
    QCOMPARE(QDir(shown).canonicalPath(), QDir(home.Path()).canonicalPath());
  }
};

QTEST_MAIN(ShellFileDialogTest)
#include "shell_file_dialog_test.moc"
