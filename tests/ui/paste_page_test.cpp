// The join list: adding, deleting, moving and sorting rows through the window.
#include <QHeaderView>
#include <QtTest>

#include "paste_fixture.h"

class TPastePageTest : public QObject {
  Q_OBJECT
private slots:
  void addSplitsTheNameAndSkipsWhatIsNoFile_data();
  void addSplitsTheNameAndSkipsWhatIsNoFile();
  void addDialogKeepsItsChoiceAndCancelChangesNothing();
  void dropAddsFilesInOrderAndCountsDuplicates();
  void deleteRemovesEverySelectedRow();
  void deleteOfManyScatteredRowsKeepsTheRest();
  void movesFollowTheRules_data();
  void movesFollowTheRules();
  void moveKeepsTheFocusMarkAndShortcutsMove();
  void headerClicksSortAscendingThenDescending();
  void sizesSortAsTheirText();
  void anEditedCaptionChangesOnlyWhatIsShown();
};

void TPastePageTest::addSplitsTheNameAndSkipsWhatIsNoFile_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("ext");
  QTest::newRow("last extension only") << "movie.avi.001" << "movie.avi" << ".001";
  QTest::newRow("no dot") << "plain" << "plain" << "";
  QTest::newRow("only a leading dot") << ".profile" << "" << ".profile";
  QTest::newRow("ends in a dot") << "abc." << "abc" << ".";
  QTest::newRow("Japanese name") << "表計算.xls" << "表計算" << ".xls";
}

void TPastePageTest::addSplitsTheNameAndSkipsWhatIsNoFile() {
  QFETCH(QString, fileName);
  QFETCH(QString, name);
  QFETCH(QString, ext);
  TPasteFixture f;
  const QString path = f.MakeFile(fileName, QByteArray(1234, 'x'));
  QVERIFY(QDir(f.Dir.Path()).mkdir("folder"));
  f.AddByDialog({f.PathOf("folder"), path, f.PathOf("vanished")});

  QCOMPARE(f.Model().Count(), 1);
  QCOMPARE(f.Column(0).front(), name);
  QCOMPARE(f.Column(1).front(), ext);
  QCOMPARE(f.Column(2).front(), QDir(f.Dir.Path()).absolutePath());  // no trailing "/"
  QCOMPARE(f.Column(3).front(), QStringLiteral("1,234バイト"));
  QCOMPARE(f.Model().Row(0).File.Path, QFile::encodeName(path).toStdString());
  QCOMPARE(f.Window->FPasteTotal, 1234);
  QCOMPARE(f.StatusText(1), QStringLiteral("1 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 1,234バイト"));
  QVERIFY2(f.Script.Boxes.Shown.empty(), qPrintable(f.Script.BoxLog().join('\n')));
}

void TPastePageTest::addDialogKeepsItsChoiceAndCancelChangesNothing() {
  TPasteFixture f;
  const QString a = f.MakeFile("a.bin", "aa");
  const QString b = f.MakeFile("b.bin", "bbb");
  f.AddByDialog({a, b});
  f.Window->StatusBar->SetPanelText(1, "untouched");
  f.AddByDialog({});  // Cancel

  QCOMPARE(f.Captions(), QStringLiteral("a,b"));
  QCOMPARE(f.StatusText(1), QStringLiteral("untouched"));  // Cancel refreshes nothing
  QCOMPARE(f.Script.FileDialogs.size(), 2u);
  const tavrin::TFileDialogOptions& first = f.Script.FileDialogs[0].Options;
  QCOMPARE(first.Title, QStringLiteral("結合するファイルを追加する"));
  QCOMPARE(first.Filter, QStringLiteral("すべてのファイル(*.*)|*.*"));
  QVERIFY(first.MultiSelect);
  const tavrin::TFileDialogOptions& second = f.Script.FileDialogs[1].Options;
  QCOMPARE(second.InitialDir, f.Dir.Path());
  QCOMPARE(second.FileName, QStringLiteral("a.bin"));
}

void TPastePageTest::dropAddsFilesInOrderAndCountsDuplicates() {
  TPasteFixture f;
  const QString a = f.MakeFile("a", QByteArray(10, 'a'));
  const QString b = f.MakeFile("b", QByteArray(200, 'b'));
  QVERIFY(QDir(f.Dir.Path()).mkdir("sub"));
  f.Window->lvPasteColumnClick(0);  // sorted: new rows still go to the bottom
  f.AddByDialog({b});
  f.Drop({a, f.PathOf("sub"), b, a});

  QTRY_COMPARE(f.Model().Count(), 4);
  QCOMPARE(f.Captions(), QStringLiteral("b,a,b,a"));
  QCOMPARE(f.SelectedMask(), QStringLiteral("...."));
  QCOMPARE(f.Window->FPasteTotal, 420);
  QCOMPARE(f.StatusText(1), QStringLiteral("4 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 420バイト"));
}

void TPastePageTest::deleteRemovesEverySelectedRow() {
  TPasteFixture f;
  QStringList paths;
  for (int i = 0; i < 6; ++i) paths << f.MakeFile(QString("f%1").arg(i), QByteArray(i + 1, 'x'));
  f.AddByDialog(paths);

  f.Window->StatusBar->SetPanelText(1, "stale");
  f.Window->btnDel->click();  // no selection: nothing goes, the bar is refreshed
  QCOMPARE(f.Model().Count(), 6);
  QCOMPARE(f.StatusText(1), QStringLiteral("6 ファイル"));

  f.Select("xx.x.x");
  f.Window->btnDel->click();
  QCOMPARE(f.Captions(), QStringLiteral("f2,f4"));
  QCOMPARE(f.Window->FPasteTotal, 3 + 5);
  QCOMPARE(f.StatusText(1), QStringLiteral("2 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 8バイト"));
}

void TPastePageTest::deleteOfManyScatteredRowsKeepsTheRest() {
  TPasteFixture f;
  QStringList paths;
  for (int i = 0; i < 60; ++i) paths << f.MakeFile(QString("f%1").arg(i, 2, 10, QChar('0')), QByteArray(i + 1, 'x'));
  f.AddByDialog(paths);
  QString mask;
  QStringList kept;
  std::int64_t keptTotal = 0;
  for (int i = 0; i < 60; ++i) {
    mask += i % 3 == 1 ? 'x' : '.';  // 20 separate runs
    if (i % 3 != 1) {
      kept << QString("f%1").arg(i, 2, 10, QChar('0'));
      keptTotal += i + 1;
    }
  }
  f.Select(mask);
  f.Window->lvPaste->selectionModel()->setCurrentIndex(f.Model().index(50, 0), QItemSelectionModel::NoUpdate);

  f.Window->btnDel->click();

  QCOMPARE(f.Captions(), kept.join(','));
  QCOMPARE(f.Window->FPasteTotal, keptTotal);
  QCOMPARE(f.SelectedMask(), QString(kept.size(), '.'));
  QVERIFY(f.Window->lvPaste->selectionModel()->currentIndex().isValid());
}

void TPastePageTest::movesFollowTheRules_data() {
  QTest::addColumn<bool>("up");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("wantRows");
  QTest::addColumn<QString>("wantSelected");
  QTest::newRow("up A,C,D") << true << "x.xx" << "A,C,D,B" << "xxx.";
  QTest::newRow("down A,C") << false << "x.x." << "B,A,D,C" << ".x.x";
  QTest::newRow("up top row only") << true << "x..." << "A,B,C,D" << "x...";
  QTest::newRow("down bottom row only") << false << "...x" << "A,B,C,D" << "...x";
  QTest::newRow("up nothing selected") << true << "...." << "A,B,C,D" << "....";
  QTest::newRow("down run in the middle") << false << ".xx." << "A,D,B,C" << "..xx";
}

void TPastePageTest::movesFollowTheRules() {
  QFETCH(bool, up);
  QFETCH(QString, selected);
  QFETCH(QString, wantRows);
  QFETCH(QString, wantSelected);
  TPasteFixture f;
  QStringList paths;
  for (const char* name : {"A", "B", "C", "D"}) paths << f.MakeFile(name, QByteArray(name));
  f.AddByDialog(paths);
  f.Select(selected);
  const int tag = f.Model().Tag;

  (up ? f.Window->btnUp : f.Window->btnDown)->click();

  QCOMPARE(f.Captions(), wantRows);
  QCOMPARE(f.SelectedMask(), wantSelected);
  // The rows carry their entries with them.
  for (int row = 0; row < f.Model().Count(); ++row)
    QCOMPARE(QString::fromStdString(f.Model().Row(row).File.Name), f.Column(0)[row]);
  QCOMPARE(f.Model().Tag, tag);
  QCOMPARE(f.Window->FPasteTotal, 4);
}

void TPastePageTest::moveKeepsTheFocusMarkAndShortcutsMove() {
  TPasteFixture f;
  QStringList paths;
  for (int i = 0; i < 300; ++i) paths << f.MakeFile(QString("r%1").arg(i, 3, 10, QChar('0')), "x");
  f.AddByDialog(paths);
  QVERIFY(f.Activate());
  QTreeView* view = f.Window->lvPaste;
  QItemSelectionModel* selection = view->selectionModel();
  selection->setCurrentIndex(f.Model().index(298, 0), QItemSelectionModel::NoUpdate);
  selection->select(f.Model().index(298, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view->scrollToTop();

  QTest::keyClick(f.Window.get(), Qt::Key_Up, Qt::ControlModifier);  // mnuUp

  QCOMPARE(f.Column(0)[297], QStringLiteral("r298"));
  QVERIFY(selection->isRowSelected(297, QModelIndex()));
  QCOMPARE(selection->currentIndex().row(), 298);  // the focus mark stays, r297 is there now
  // The first selected row was scrolled into view.
  const QRect rowRect = view->visualRect(f.Model().index(297, 0));
  QVERIFY(view->viewport()->rect().intersects(rowRect));

  QTest::keyClick(f.Window.get(), Qt::Key_Down, Qt::ControlModifier);  // mnuDown
  QCOMPARE(f.Column(0)[298], QStringLiteral("r298"));
  QCOMPARE(selection->currentIndex().row(), 298);
}

void TPastePageTest::headerClicksSortAscendingThenDescending() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("b.2", "x"), f.MakeFile("C.1", "x"), f.MakeFile("a.3", "x")});
  QVERIFY(f.Activate());
  QHeaderView* header = f.Window->lvPaste->header();
  auto clickColumn = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };

  f.Select("x..");  // b.2
  f.Window->lvPaste->selectionModel()->setCurrentIndex(f.Model().index(1, 0), QItemSelectionModel::NoUpdate);
  clickColumn(0);
  QCOMPARE(f.Captions(), QStringLiteral("a,b,C"));  // case does not count
  QCOMPARE(f.Model().Tag, 1);
  QCOMPARE(f.SelectedMask(), QStringLiteral(".x."));  // the selection goes with its row
  QCOMPARE(f.Window->lvPaste->selectionModel()->currentIndex().row(), 2);  // C.1, and so does the focus
  clickColumn(0);
  QCOMPARE(f.Captions(), QStringLiteral("C,b,a"));
  QCOMPARE(f.Model().Tag, ~0);
  clickColumn(0);
  QCOMPARE(f.Captions(), QStringLiteral("a,b,C"));
  clickColumn(1);
  QCOMPARE(f.Captions(), QStringLiteral("C,b,a"));  // by extension, ascending
  QCOMPARE(f.Model().Tag, 2);

  // Adding leaves the state alone; the next click on the column turns the order.
  f.AddByDialog({f.MakeFile("z.0", "x")});
  QCOMPARE(f.Captions(), QStringLiteral("C,b,a,z"));
  clickColumn(1);
  QCOMPARE(f.Captions(), QStringLiteral("a,b,C,z"));
  QCOMPARE(f.Model().Tag, ~1);
}

void TPastePageTest::sizesSortAsTheirText() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("nine", QByteArray(9, 'x')), f.MakeFile("tenthousand", QByteArray(10000, 'x')),
                 f.MakeFile("hundred", QByteArray(100, 'x'))});
  f.Window->lvPasteColumnClick(3);
  QCOMPARE(f.Column(3).join(','), QStringLiteral("10,000バイト,100バイト,9バイト"));
  f.Window->lvPasteColumnClick(3);
  QCOMPARE(f.Captions(), QStringLiteral("nine,hundred,tenthousand"));
  QCOMPARE(f.Window->FPasteTotal, 10109);
}

void TPastePageTest::anEditedCaptionChangesOnlyWhatIsShown() {
  TPasteFixture f;
  const QString a = f.MakeFile("a.txt", "a");
  f.AddByDialog({a, f.MakeFile("b.txt", "b")});
  QVERIFY(f.Model().flags(f.Model().index(0, 0)) & Qt::ItemIsEditable);
  QVERIFY(!(f.Model().flags(f.Model().index(0, 1)) & Qt::ItemIsEditable));
  QVERIFY(f.Model().setData(f.Model().index(0, 0), "zzz"));

  QCOMPARE(f.Captions(), QStringLiteral("zzz,b"));
  f.Window->lvPasteColumnClick(0);  // column 0 sorts by what is shown
  QCOMPARE(f.Captions(), QStringLiteral("b,zzz"));
  QCOMPARE(f.Model().Row(1).File.Path, QFile::encodeName(a).toStdString());
  QCOMPARE(f.Model().Row(1).File.Name, std::string("a"));
}

QTEST_MAIN(TPastePageTest)
#include "paste_page_test.moc"
