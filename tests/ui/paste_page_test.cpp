// The join list: adding, deleting, moving and sorting rows through the window.
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include "PasteListView.h"
#include "workers/WorkerPorts.h"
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
  void numbersSortByValuePastAThousand();
  void addSetCommandAppendsTheWholeRun();
  void droppedFilesAreAddedAsTheyAre_data();
  void droppedFilesAreAddedAsTheyAre();
  void sizeColumnFitsItsText();
  void sortArrowShowsWhileTheRowsStandInItsOrder();
  void emptiedListSortsAscendingFirst();
  void draggedRowsMoveAsOneBlock_data();
  void draggedRowsMoveAsOneBlock();
  void aSplitSetsSizesAreReadableAtTheFirstSize();
};

namespace {

// "data.000" ... : the names of numbers first..last at three digits.
QStringList PieceNames(const QString& stem, int first, int last) {
  QStringList names;
  for (int n = first; n <= last; ++n) names << QStringLiteral("%1.%2").arg(stem).arg(n, 3, 10, QChar('0'));
  return names;
}

}  // namespace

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
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 1234);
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
  f.Window->tabPaste->lvPasteColumnClick(0);  // sorted: new rows still go to the bottom
  f.AddByDialog({b});
  f.Drop({a, f.PathOf("sub"), b, a});

  QTRY_COMPARE(f.Model().Count(), 4);
  QCOMPARE(f.Captions(), QStringLiteral("b,a,b,a"));
  QCOMPARE(f.SelectedMask(), QStringLiteral("...."));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 420);
  QCOMPARE(f.StatusText(1), QStringLiteral("4 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 420バイト"));
}

void TPastePageTest::deleteRemovesEverySelectedRow() {
  TPasteFixture f;
  QStringList paths;
  for (int i = 0; i < 6; ++i) paths << f.MakeFile(QString("f%1").arg(i), QByteArray(i + 1, 'x'));
  f.AddByDialog(paths);

  f.Window->StatusBar->SetPanelText(1, "stale");
  f.Window->tabPaste->btnDel->click();  // no selection: nothing goes, the bar is refreshed
  QCOMPARE(f.Model().Count(), 6);
  QCOMPARE(f.StatusText(1), QStringLiteral("6 ファイル"));

  f.Select("xx.x.x");
  f.Window->tabPaste->btnDel->click();
  QCOMPARE(f.Captions(), QStringLiteral("f2,f4"));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 3 + 5);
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
  f.Window->tabPaste->lvPaste->selectionModel()->setCurrentIndex(f.Model().index(50, 0), QItemSelectionModel::NoUpdate);

  f.Window->tabPaste->btnDel->click();

  QCOMPARE(f.Captions(), kept.join(','));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, keptTotal);
  QCOMPARE(f.SelectedMask(), QString(kept.size(), '.'));
  QVERIFY(f.Window->tabPaste->lvPaste->selectionModel()->currentIndex().isValid());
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

  (up ? f.Window->tabPaste->btnUp : f.Window->tabPaste->btnDown)->click();

  QCOMPARE(f.Captions(), wantRows);
  QCOMPARE(f.SelectedMask(), wantSelected);
  // The rows carry their entries with them.
  for (int row = 0; row < f.Model().Count(); ++row)
    QCOMPARE(QString::fromStdString(f.Model().Row(row).File.Name), f.Column(0)[row]);
  QCOMPARE(f.Model().Tag, tag);
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 4);
}

void TPastePageTest::moveKeepsTheFocusMarkAndShortcutsMove() {
  TPasteFixture f;
  QStringList paths;
  for (int i = 0; i < 300; ++i) paths << f.MakeFile(QString("r%1").arg(i, 3, 10, QChar('0')), "x");
  f.AddByDialog(paths);
  QVERIFY(f.Activate());
  QTreeView* view = f.Window->tabPaste->lvPaste;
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
  // One at a time: files chosen together would go in sorted by name.
  for (const char* name : {"b.2", "C.1", "a.3"}) f.AddByDialog({f.MakeFile(name, "x")});
  QCOMPARE(f.Captions(), QStringLiteral("b,C,a"));
  QVERIFY(f.Activate());
  QHeaderView* header = f.Window->tabPaste->lvPaste->header();
  auto clickColumn = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };

  f.Select("x..");  // b.2
  f.Window->tabPaste->lvPaste->selectionModel()->setCurrentIndex(f.Model().index(1, 0), QItemSelectionModel::NoUpdate);
  clickColumn(0);
  QCOMPARE(f.Captions(), QStringLiteral("a,b,C"));  // case does not count
  QCOMPARE(f.Model().Tag, 1);
  QCOMPARE(f.SelectedMask(), QStringLiteral(".x."));  // the selection goes with its row
  QCOMPARE(f.Window->tabPaste->lvPaste->selectionModel()->currentIndex().row(), 2);  // C.1, and so does the focus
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
  f.Window->tabPaste->lvPasteColumnClick(3);
  QCOMPARE(f.Column(3).join(','), QStringLiteral("10,000バイト,100バイト,9バイト"));
  f.Window->tabPaste->lvPasteColumnClick(3);
  QCOMPARE(f.Captions(), QStringLiteral("nine,hundred,tenthousand"));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 10109);
}

void TPastePageTest::anEditedCaptionChangesOnlyWhatIsShown() {
  TPasteFixture f;
  const QString a = f.MakeFile("a.txt", "a");
  f.AddByDialog({a, f.MakeFile("b.txt", "b")});
  QVERIFY(f.Model().flags(f.Model().index(0, 0)) & Qt::ItemIsEditable);
  QVERIFY(!(f.Model().flags(f.Model().index(0, 1)) & Qt::ItemIsEditable));
  QVERIFY(f.Model().setData(f.Model().index(0, 0), "zzz"));

  QCOMPARE(f.Captions(), QStringLiteral("zzz,b"));
  f.Window->tabPaste->lvPasteColumnClick(0);  // column 0 sorts by what is shown
  QCOMPARE(f.Captions(), QStringLiteral("b,zzz"));
  QCOMPARE(f.Model().Row(1).File.Path, QFile::encodeName(a).toStdString());
  QCOMPARE(f.Model().Row(1).File.Name, std::string("a"));
}

void TPastePageTest::numbersSortByValuePastAThousand() {
  TPasteFixture f;
  // 1,001 pieces, chosen together in text order (as a dialog lists them):
  // data.000 ... data.099, data.100, data.1000, data.101 ...
  QStringList names = PieceNames("data", 0, 1000);
  QStringList paths;
  for (const QString& name : names) paths << f.MakeFile(name, QByteArray(1, 'x'));
  QStringList textOrder = paths;
  textOrder.sort();
  QVERIFY(textOrder.indexOf(f.PathOf("data.1000")) < textOrder.indexOf(f.PathOf("data.999")));
  f.AddByDialog(textOrder);
  QCOMPARE(f.StatusText(1), QStringLiteral("1,001 ファイル"));  // the count with its comma

  QStringList extensions;
  for (const QString& name : names) extensions << name.mid(4);  // ".000"
  QCOMPARE(f.Column(1), extensions);  // appended in numeric order

  f.Window->tabPaste->lvPasteColumnClick(1);
  f.Window->tabPaste->lvPasteColumnClick(1);  // descending
  QCOMPARE(f.Column(1).mid(0, 3), QStringList({".1000", ".999", ".998"}));
  f.Window->tabPaste->lvPasteColumnClick(1);  // ascending again
  QCOMPARE(f.Column(1), extensions);

  // Names too, case not counting; a number in the folder or size sorts as text.
  TPasteFixture g;
  g.AddByDialog({g.MakeFile("P10.bin", "x"), g.MakeFile("p9.bin", "x"), g.MakeFile("p100.bin", "x"),
                 g.MakeFile("P1.bin", "x")});
  QCOMPARE(g.Captions(), QStringLiteral("P1,p9,P10,p100"));
  g.Window->tabPaste->lvPasteColumnClick(0);
  g.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(g.Captions(), QStringLiteral("p100,P10,p9,P1"));
  g.Window->tabPaste->lvPasteColumnClick(3);
  QCOMPARE(g.Captions(), QStringLiteral("p100,P10,p9,P1"));  // equal sizes keep their order
}

void TPastePageTest::addSetCommandAppendsTheWholeRun() {
  TPasteFixture f;
  const QString other = f.MakeFile("other.bin", "o");
  for (const QString& name : PieceNames("big", 0, 12)) f.MakeFile(name, name.toUtf8());
  f.MakeFile("big.014", "after the gap");
  f.MakeFile("bag.000", "another set");
  f.AddByDialog({other});
  QCOMPARE(f.Window->tabPaste->mnuAddSet->text(), QStringLiteral("連番ファイルを追加(&S)..."));
  QVERIFY(f.Window->tabPaste->mnuFilePaste->actions().contains(f.Window->tabPaste->mnuAddSet));
  QVERIFY(f.Window->tabPaste->popPaste->actions().contains(f.Window->tabPaste->mnuAddSet));
  QVERIFY(!f.Window->tabPaste->popPaste->accessibleName().isEmpty());

  f.Script.OpenFiles.push_back({f.PathOf("big.007")});
  f.Window->tabPaste->mnuAddSet->trigger();

  QStringList want = {"other"};
  for (int i = 0; i <= 12; ++i) want << "big";
  QCOMPARE(f.Column(0), want);
  QCOMPARE(f.Column(1).mid(1), QStringList(PieceNames("", 0, 12)));
  QCOMPARE(f.StatusText(1), QStringLiteral("14 ファイル"));
  const auto opens = f.Script.Dialogs(tavrin::test::TFileDialogKind::Open);
  QCOMPARE(opens.size(), 2u);
  QCOMPARE(opens[1].Title, QStringLiteral("連番ファイルを一つ選択する"));
  QVERIFY(!opens[1].MultiSelect);
  QCOMPARE(opens[1].InitialDir, f.Dir.Path());
  // The gap before big.014 is named, with what was added and what was not.
  QCOMPARE(f.Script.BoxLog(),
           QStringList{QStringLiteral("注意: 連番ファイルのうち、次のファイルが見つかりません。\r\n「big.013」\r\n"
                                      "「big.000」～「big.012」の 13 個を一覧に追加しました。\r\n"
                                      "「big.014」は、見つからないファイルより後にあるため追加していません。")});

  // The set again: what the list has is not added twice.
  f.Script.OpenFiles.push_back({f.PathOf("big.003")});
  f.Window->tabPaste->mnuAddSet->trigger();
  QCOMPARE(f.Model().Count(), 14);

  // A file that is no numbered piece goes in alone; Cancel changes nothing.
  f.Script.OpenFiles.push_back({f.MakeFile("loose.bin", "l")});
  f.Window->tabPaste->mnuAddSet->trigger();
  f.Window->tabPaste->mnuAddSet->trigger();
  QCOMPARE(f.Model().Count(), 15);
  QCOMPARE(f.Captions().section(',', -1), QStringLiteral("loose"));

  // Pieces of the set listed before, in any order, move to their places: the
  // set stands in number order where its first row stood.
  TPasteFixture g;
  for (const QString& name : PieceNames("big", 0, 4)) g.MakeFile(name, name.toUtf8());
  g.AddByDialog({g.MakeFile("x.bin", "x")});
  g.AddByDialog({g.PathOf("big.003")});
  g.AddByDialog({g.MakeFile("y.bin", "y")});
  g.AddByDialog({g.PathOf("big.001")});
  g.Script.OpenFiles.push_back({g.PathOf("big.003")});
  g.Window->tabPaste->mnuAddSet->trigger();
  QCOMPARE(g.Column(1), QStringList({".bin", ".000", ".001", ".002", ".003", ".004", ".bin"}));
  QCOMPARE(g.Captions(), QStringLiteral("x,big,big,big,big,big,y"));
  QVERIFY(g.Script.Boxes.Shown.empty());
}

void TPastePageTest::droppedFilesAreAddedAsTheyAre_data() {
  QTest::addColumn<QStringList>("before");   // rows already in the list
  QTest::addColumn<QStringList>("dropped");
  QTest::addColumn<QString>("want");  // the list's extensions afterwards
  // A drop adds exactly the files dropped: the set command offers a set.
  QTest::newRow("one piece of a set") << QStringList() << QStringList{"big.001"} << ".001";
  QTest::newRow("list not empty") << QStringList{"x.bin"} << QStringList{"big.002"} << ".bin,.002";
  QTest::newRow("two pieces dropped") << QStringList() << QStringList{"big.003", "big.000"} << ".003,.000";
  QTest::newRow("a set of one") << QStringList() << QStringList{"lone.000"} << ".000";
  QTest::newRow("no numbered piece") << QStringList() << QStringList{"x.bin"} << ".bin";
}

void TPastePageTest::droppedFilesAreAddedAsTheyAre() {
  QFETCH(QStringList, before);
  QFETCH(QStringList, dropped);
  QFETCH(QString, want);
  TPasteFixture f;
  for (const QString& name : PieceNames("big", 0, 3)) f.MakeFile(name, "b");
  f.MakeFile("big.005", "after the gap");
  f.MakeFile("lone.000", "l");
  f.MakeFile("x.bin", "x");
  for (const QString& name : before) f.AddByDialog({f.PathOf(name)});
  QStringList paths;
  for (const QString& name : dropped) paths << f.PathOf(name);

  f.Drop(paths);

  QTRY_COMPARE(f.Column(1).join(','), want);
  QVERIFY(f.Script.Boxes.Shown.empty());
  QCOMPARE(f.StatusText(1), QStringLiteral("%1 ファイル").arg(want.count(',') + 1));
}

void TPastePageTest::sizeColumnFitsItsText() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("three", QByteArray(3000000, 'x'))});
  QVERIFY(f.Activate());
  QTreeView* view = f.Window->tabPaste->lvPaste;
  QHeaderView* header = view->header();
  QVERIFY(header->sectionSize(0) >= 110);  // and any room beyond the starting widths
  QCOMPARE(header->sectionSize(1), 50);
  QCOMPARE(header->sectionSize(2), 180);
  QVERIFY(header->stretchLastSection());

  // The item view draws a cell's text inside a margin on each side and
  // elides what does not fit; the right-aligned size text is also cut where
  // the cell runs past the view's right edge.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const QFontMetrics metrics(view->font());
  const auto cellShowsWhole = [&](int row) {
    const QString text = f.Model().CellText(row, tavrin::TPasteListModel::ColSize);
    const QRect cell = view->visualRect(f.Model().index(row, tavrin::TPasteListModel::ColSize));
    const bool whole = cell.width() >= metrics.horizontalAdvance(text) + 2 * margin &&
                       cell.right() < view->viewport()->width();
    if (!whole)
      qWarning("%s: %d px text in a cell from %d to %d, view %d px wide", qPrintable(text),
               metrics.horizontalAdvance(text), cell.left(), cell.right(), view->viewport()->width());
    return whole;
  };
  QCOMPARE(f.Model().CellText(0, tavrin::TPasteListModel::ColSize), QStringLiteral("3,000,000バイト"));
  QVERIFY(cellShowsWhole(0));  // at the window's first size

  // A 3,000,000,000-byte row (a sparse file) widens the column; the view
  // scrolls to it.
  QFile large(f.PathOf("large"));
  QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(3000000000));
  large.close();
  f.AddByDialog({large.fileName()});
  QCOMPARE(f.Model().CellText(1, tavrin::TPasteListModel::ColSize), QStringLiteral("3,000,000,000バイト"));
  QVERIFY(header->sectionSize(3) >= metrics.horizontalAdvance(QStringLiteral("3,000,000,000バイト")) + 2 * margin);
  f.Select(".x");
  f.Window->tabPaste->btnDel->click();
  QVERIFY(cellShowsWhole(0));  // narrow again

  // A wider window: the name column takes the room, the others keep theirs.
  const int before = header->sectionSize(0);
  const int sizeBefore = header->sectionSize(3);
  f.Window->resize(f.Window->width() + 300, f.Window->height());
  QTRY_VERIFY(header->sectionSize(0) >= before + 250);
  QVERIFY2(header->sectionSize(3) <= sizeBefore + 5, qPrintable(QString::number(header->sectionSize(3))));
  QCOMPARE(header->sectionSize(2), 180);
  QVERIFY(cellShowsWhole(0));
}

namespace {

// The sort arrow as the header shows it: "" without one, else "0+" for
// column 0 ascending, "1-" for column 1 descending...
QString SortArrow(const TPasteFixture& f) {
  const QHeaderView* header = f.Window->tabPaste->lvPaste->header();
  if (!header->isSortIndicatorShown()) return {};
  return QString::number(header->sortIndicatorSection()) +
         (header->sortIndicatorOrder() == Qt::AscendingOrder ? '+' : '-');
}

// The user's drag of the selected rows in the join list, released at `where`
// in its viewport.
void DragSelectionTo(QTreeView* view, QPoint where) {
  QMimeData mime;
  mime.setData(tavrin::TPasteListView::RowsFormat, QByteArray::number(QCoreApplication::applicationPid()));
  QDragEnterEvent enter(where, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &enter);
  QDragMoveEvent move(where, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &move);
  QDropEvent drop(QPointF(where), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &drop);
}

}  // namespace

void TPastePageTest::sortArrowShowsWhileTheRowsStandInItsOrder() {
  TPasteFixture f;
  for (const char* name : {"b.2", "c.1", "a.3"}) f.AddByDialog({f.MakeFile(name, "x")});
  QCOMPARE(SortArrow(f), QString());
  f.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(SortArrow(f), QStringLiteral("0+"));
  f.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(SortArrow(f), QStringLiteral("0-"));
  f.Window->tabPaste->lvPasteColumnClick(1);
  QCOMPARE(SortArrow(f), QStringLiteral("1+"));

  f.Select("x..");
  f.Window->tabPaste->btnDel->click();  // what is left stays in order
  QCOMPARE(SortArrow(f), QStringLiteral("1+"));
  f.Select("x.");
  f.Window->tabPaste->btnUp->click();  // the top row can't move: still in order
  QCOMPARE(SortArrow(f), QStringLiteral("1+"));
  f.Window->tabPaste->btnDown->click();
  QCOMPARE(SortArrow(f), QString());

  f.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(SortArrow(f), QStringLiteral("0+"));
  f.AddByDialog({f.MakeFile("d.0", "x")});  // at the bottom, out of order
  QCOMPARE(SortArrow(f), QString());
  f.Window->tabPaste->lvPasteColumnClick(0);
  QVERIFY(f.Model().setData(f.Model().index(0, 0), "zz"));  // an edited name leaves the name order
  QCOMPARE(SortArrow(f), QString());
}

void TPastePageTest::emptiedListSortsAscendingFirst() {
  TPasteFixture f;
  for (const char* name : {"b", "a"}) f.AddByDialog({f.MakeFile(name, "x")});
  f.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(f.Model().Tag, 1);
  f.Select("xx");
  f.Window->tabPaste->btnDel->click();
  QCOMPARE(f.Model().Tag, 0);
  QCOMPARE(SortArrow(f), QString());
  f.Window->tabPaste->lvPasteColumnClick(0);  // an empty list: nothing to sort, no state
  QCOMPARE(f.Model().Tag, 0);

  f.AddByDialog({f.PathOf("b")});  // the files are still there
  f.AddByDialog({f.PathOf("a")});
  f.AddByDialog({f.MakeFile("c", "x")});
  f.Window->tabPaste->lvPasteColumnClick(0);
  QCOMPARE(f.Captions(), QStringLiteral("a,b,c"));
  QCOMPARE(SortArrow(f), QStringLiteral("0+"));
}

void TPastePageTest::draggedRowsMoveAsOneBlock_data() {
  QTest::addColumn<QString>("selected");
  QTest::addColumn<int>("onRow");      // the row the drop lands on
  QTest::addColumn<bool>("upperHalf");  // in its upper half: before it, else after it
  QTest::addColumn<QString>("wantRows");
  QTest::addColumn<QString>("wantSelected");
  QTest::newRow("two scattered rows before the last") << ".x.x." << 4 << true << "A,C,B,D,E" << "..xx.";
  QTest::newRow("to the top, order kept") << "..x.x" << 0 << true << "C,E,A,B,D" << "xx...";
  QTest::newRow("to the bottom") << "xx..." << 4 << false << "C,D,E,A,B" << "...xx";
  QTest::newRow("onto itself: nothing moves") << "..x.." << 2 << true << "A,B,C,D,E" << "..x..";
  QTest::newRow("below the rows") << "x...." << -1 << false << "B,C,D,E,A" << "....x";
  QTest::newRow("nothing selected") << "....." << 0 << true << "A,B,C,D,E" << ".....";
}

void TPastePageTest::draggedRowsMoveAsOneBlock() {
  QFETCH(QString, selected);
  QFETCH(int, onRow);
  QFETCH(bool, upperHalf);
  QFETCH(QString, wantRows);
  QFETCH(QString, wantSelected);
  TPasteFixture f;
  QStringList paths;
  for (const char* name : {"A", "B", "C", "D", "E"}) paths << f.MakeFile(name, QByteArray(name));
  f.AddByDialog(paths);
  f.Window->tabPaste->lvPasteColumnClick(0);
  QVERIFY(f.Activate());
  f.Select(selected);
  QTreeView* view = f.Window->tabPaste->lvPaste;
  QPoint where(20, view->viewport()->height() - 2);  // below the last row
  if (onRow >= 0) {
    const QRect row = view->visualRect(f.Model().index(onRow, 0));
    where = QPoint(row.left() + 20, upperHalf ? row.top() + 1 : row.bottom() - 1);
  }
  DragSelectionTo(view, where);
  QCOMPARE(f.Captions(), wantRows);
  QCOMPARE(f.SelectedMask(), wantSelected);
  for (int row = 0; row < f.Model().Count(); ++row)  // each entry with its row
    QCOMPARE(QString::fromStdString(f.Model().Row(row).File.Name), f.Column(0)[row]);
  QCOMPARE(SortArrow(f), wantRows == "A,B,C,D,E" ? QStringLiteral("0+") : QString());
}

void TPastePageTest::aSplitSetsSizesAreReadableAtTheFirstSize() {
  // A CD-sized set: 734,003,200-byte pieces (sparse files) in a folder with a
  // long path, in the window at its first size.
  TPasteFixture f;
  const QString folder = f.Dir.MakeFolder("a folder with a rather long name for a set of pieces");
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    QFile piece(folder + QStringLiteral("/movie.avi.%1").arg(i, 3, 10, QChar('0')));
    QVERIFY(piece.open(QIODevice::WriteOnly) && piece.resize(734003200));
    paths << piece.fileName();
  }
  f.AddByDialog(paths);
  QVERIFY(f.Activate());
  QTreeView* view = f.Window->tabPaste->lvPaste;
  QHeaderView* header = view->header();
  QCOMPARE(f.Model().CellText(0, 3), QStringLiteral("734,003,200バイト"));
  // Every column within the view: no scrolling to read the sizes.
  QVERIFY2(header->length() <= view->viewport()->width(),
           qPrintable(QString("%1 > %2").arg(header->length()).arg(view->viewport()->width())));
  QVERIFY(!view->horizontalScrollBar()->isVisible());
  const QFontMetrics metrics(view->font());
  const QRect cell = view->visualRect(f.Model().index(0, 3));
  QVERIFY(cell.width() >= metrics.horizontalAdvance(QStringLiteral("734,003,200バイト")));
  QVERIFY(cell.right() < view->viewport()->width());
  // The folder column gave way, and shows both ends of its path.
  QVERIFY(header->sectionSize(2) < 180);
  QCOMPARE(header->sectionSize(0), 110);
  QCOMPARE(header->sectionSize(1), 50);
  QCOMPARE(view->textElideMode(), Qt::ElideMiddle);

  // Room again: the folder column takes its designed width back.
  f.Window->resize(f.Window->width() + 200, f.Window->height());
  QTRY_COMPARE(header->sectionSize(2), 180);
}

QTEST_MAIN(TPastePageTest)
#include "paste_page_test.moc"
