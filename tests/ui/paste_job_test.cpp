// The join job: Execute, the worker's run and its end, through the window.
#include <QAction>
#include <QProcess>
#include <QtTest>

#include "NowPaste.h"
#include "paste_fixture.h"

namespace {

const QString DoneBox = QStringLiteral("確認: ファイルの結合か完了しました。");
const QString NotDoneBox = QStringLiteral("注意: ファイルの結合を行いませんでした。");
const QString MissingBox = QStringLiteral("エラー: 結合しようとしているファイルで、存在しないファイルがあります。");

QList<QObject*> PasteMenuItems(const TfrmMain& w) {
  return {w.mnuAdd, w.mnuAddSet, w.mnuDel, w.mnuUp, w.mnuDown, w.mnuPaste};
}

// "11111111111" when all eleven join commands are enabled, in their lock order.
QString CommandState(const TfrmMain& w) {
  QString state;
  for (QObject* command : PasteMenuItems(w)) state += command->property("enabled").toBool() ? '1' : '0';
  for (QPushButton* button : {w.btnAdd, w.btnDel, w.btnUp, w.btnDown, w.btnPaste})
    state += button->isEnabled() ? '1' : '0';
  return state;
}

bool JoinIdle(const TfrmMain& w) { return w.btnPaste->isEnabled() && dlgNowPaste == nullptr; }

// Temporary files of the worker land in a folder of the test's own.
class TTempFolder {
public:
  explicit TTempFolder(const QString& path) : FOld(qgetenv("TMPDIR")) {
    QDir().mkpath(path);
    qputenv("TMPDIR", QFile::encodeName(path));
  }
  ~TTempFolder() { qputenv("TMPDIR", FOld); }

private:
  QByteArray FOld;
};

bool IsEmptyFolder(const QString& path) {
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

}  // namespace

class TPasteJobTest : public QObject {
  Q_OBJECT
private slots:
  void wholeRoad();
  void emptyListDoesNothing();
  void missingFileStopsBeforeTheSaveDialog();
  void cancelledSaveDialogChangesNothing();
  void failedJoinKeepsListAndTarget();
  void abortedJoinKeepsListAndTarget();
  void commandsLockedWhileSplitPageStaysUsable();
  void listStaysLiveDuringAJoin();
  void saveDialogProposesTheSetsName_data();
  void saveDialogProposesTheSetsName();
};

void TPasteJobTest::wholeRoad() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QByteArray a(1000, 'a'), b(2000, 'b'), c(300, 'c'), d(50, 'd');
  f.AddByDialog({f.MakeFile("a.001", a), f.MakeFile("b.002", b), f.MakeFile("c.003", c)});
  f.Drop({f.MakeFile("d.004", d)});
  QTRY_COMPARE(f.Model().Count(), 4);
  QCOMPARE(f.StatusText(1), QStringLiteral("4 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 3,350バイト"));

  f.Window->lvPasteColumnClick(0);  // sorted by name; the state outlives the join
  f.Select("...x");
  f.Window->btnUp->click();  // a b d c
  f.Select("x...");
  f.Window->btnDown->click();  // b a d c
  QCOMPARE(f.Captions(), QStringLiteral("b,a,d,c"));

  const QString target = f.PathOf("joined.bin");
  f.Script.SaveFiles.push_back(target);
  f.Window->btnPaste->click();
  QCOMPARE(CommandState(*f.Window), QStringLiteral("00000000000"));
  QVERIFY(dlgNowPaste != nullptr);
  QTRY_VERIFY(JoinIdle(*f.Window));

  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox});
  QCOMPARE(TPasteFixture::ReadFile(target), b + a + d + c);
  QCOMPARE(f.Model().Count(), 0);
  QCOMPARE(f.Window->FPasteTotal, 0);
  QCOMPARE(f.StatusText(1), QStringLiteral("0 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 0バイト"));
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));

  // The next join asks again with an empty name; the sort state went on.
  QCOMPARE(f.Model().Tag, 1);
  f.AddByDialog({f.PathOf("a.001"), f.PathOf("c.003")});
  f.Window->lvPasteColumnClick(0);
  QCOMPARE(f.Captions(), QStringLiteral("c,a"));
  f.Window->btnPaste->click();  // cancelled
  // add, save, add, save
  QCOMPARE(f.Script.FileDialogs.size(), 4u);
  for (std::size_t i : {std::size_t{1}, std::size_t{3}}) {
    const tavrin::TFileDialogOptions& options = f.Script.FileDialogs[i].Options;
    QCOMPARE(f.Script.FileDialogs[i].Kind, tavrin::test::TFileDialogKind::Save);
    QVERIFY(options.FileName.isEmpty());
    QVERIFY(options.Title.isEmpty());
    QVERIFY(options.InitialDir.isEmpty());
    QVERIFY(options.OverwritePrompt);
    QCOMPARE(options.Filter, QStringLiteral("すべてのファイル(*.*)|*.*"));
  }
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
}

void TPasteJobTest::emptyListDoesNothing() {
  TPasteFixture f;
  f.Window->btnPaste->click();
  QVERIFY(f.Script.Boxes.Shown.empty());
  QVERIFY(f.Script.FileDialogs.empty());
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QVERIFY(dlgNowPaste == nullptr);
}

void TPasteJobTest::missingFileStopsBeforeTheSaveDialog() {
  TPasteFixture f;
  const QString a = f.MakeFile("a", "a"), b = f.MakeFile("b", "b"), c = f.MakeFile("c", "c");
  f.AddByDialog({a, b, c});
  QVERIFY(QFile::remove(b));
  QVERIFY(QDir(f.Dir.Path()).mkdir("b"));  // replaced by a folder
  QVERIFY(QFile::remove(c));               // a second one gives no second box
  f.Select(".x.");

  f.Window->btnPaste->click();

  QCOMPARE(f.Script.BoxLog(), QStringList{MissingBox});
  QCOMPARE(f.Script.Boxes.Shown.front().Flags, unsigned(tavrin::MB_ICONERROR | tavrin::MB_OK));
  QCOMPARE(f.Script.FileDialogs.size(), 1u);  // only the add dialog
  QCOMPARE(f.Captions(), QStringLiteral("a,b,c"));
  QCOMPARE(f.SelectedMask(), QStringLiteral(".x."));
  QCOMPARE(f.Window->FPasteTotal, 3);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
}

void TPasteJobTest::cancelledSaveDialogChangesNothing() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a")});
  f.Window->btnPaste->click();
  QCOMPARE(f.Script.FileDialogs.size(), 2u);
  QVERIFY(f.Script.Boxes.Shown.empty());
  QVERIFY(dlgNowPaste == nullptr);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QCOMPARE(f.Model().Count(), 1);
}

void TPasteJobTest::failedJoinKeepsListAndTarget() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  f.AddByDialog({f.MakeFile("a", "aaa"), f.MakeFile("b", "bb"), f.MakeFile("c", "c")});
  const QString target = f.MakeFile("target", "old bytes");
  // Root may write anything whatever the permission bits; an immutable file it may not.
  if (QProcess::execute("chattr", {"+i", target}) != 0) QSKIP("chattr +i does not work on this file system");
  auto undo = qScopeGuard([&] { QProcess::execute("chattr", {"-i", target}); });
  f.Window->lvPasteColumnClick(0);
  f.Window->lvPasteColumnClick(0);  // c, b, a
  f.Select("x.x");

  f.Script.SaveFiles.push_back(target);
  f.Window->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));

  // The reason first, naming the target, then the result.
  const QStringList boxes = f.Script.BoxLog();
  QCOMPARE(boxes.size(), 2);
  QVERIFY2(boxes[0].startsWith(QStringLiteral("エラー: ")) && boxes[0].contains(target), qPrintable(boxes[0]));
  QCOMPARE(boxes[1], NotDoneBox);
  QCOMPARE(f.Script.Boxes.Shown.front().Flags, unsigned(tavrin::MB_ICONERROR | tavrin::MB_OK));
  QCOMPARE(f.Script.Boxes.Shown.back().Flags, unsigned(tavrin::MB_ICONWARNING | tavrin::MB_OK));
  QCOMPARE(TPasteFixture::ReadFile(target), QByteArray("old bytes"));
  QCOMPARE(f.Captions(), QStringLiteral("c,b,a"));
  QCOMPARE(f.SelectedMask(), QStringLiteral("x.x"));
  QCOMPARE(f.Window->FPasteTotal, 6);
  QCOMPARE(f.Model().Tag, ~0);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));
}

void TPasteJobTest::abortedJoinKeepsListAndTarget() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  f.AddByDialog({f.MakeFile("a", "aaa"), f.MakeFile("b", "bb")});
  const QString target = f.MakeFile("target", "old bytes");
  f.Script.SaveFiles.push_back(target);

  f.Window->btnPaste->click();
  // The worker waits for its first report until this thread runs its
  // events again, so the stop request comes before it has finished a file.
  QVERIFY(dlgNowPaste != nullptr);
  dlgNowPaste->btnAbort->click();
  QTRY_VERIFY(JoinIdle(*f.Window));

  QCOMPARE(f.Script.BoxLog(), QStringList{NotDoneBox});
  QCOMPARE(TPasteFixture::ReadFile(target), QByteArray("old bytes"));
  QCOMPARE(f.Captions(), QStringLiteral("a,b"));
  QCOMPARE(f.Window->FPasteTotal, 5);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));
}

void TPasteJobTest::commandsLockedWhileSplitPageStaysUsable() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a"), f.MakeFile("b", "b")});
  QVERIFY(f.Activate());
  f.Select(".x");
  // When idle the shortcuts work, also with the focus in the list.
  f.Window->lvPaste->setFocus();
  QTest::keyClick(f.Window->lvPaste, Qt::Key_Up, Qt::ControlModifier);
  QCOMPARE(f.Captions(), QStringLiteral("b,a"));
  QTest::keyClick(f.Window->lvPaste, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(f.Script.FileDialogs.size(), 2u);
  QCOMPARE(f.Script.FileDialogs.back().Kind, tavrin::test::TFileDialogKind::Open);

  f.Script.SaveFiles.push_back(f.PathOf("target"));
  f.Window->btnPaste->click();
  // Until this thread runs its events again the join cannot end.
  QCOMPARE(CommandState(*f.Window), QStringLiteral("00000000000"));
  const std::size_t dialogs = f.Script.FileDialogs.size();
  for (int key : {Qt::Key_A, Qt::Key_G, Qt::Key_Down})
    QTest::keyClick(f.Window->lvPaste, Qt::Key(key), Qt::ControlModifier);
  QTest::keyClick(f.Window->lvPaste, Qt::Key_Delete);
  QCOMPARE(f.Script.FileDialogs.size(), dialogs);
  QCOMPARE(f.Captions(), QStringLiteral("b,a"));
  QVERIFY(!f.Window->close());  // the close guard reads the lock

  f.Window->PageControl->setCurrentWidget(f.Window->tabCut);
  QVERIFY(f.Window->btnCutOpen->isEnabled());
  QVERIFY(f.Window->btnCut->isEnabled());
  QTest::keyClick(f.Window.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(f.Script.FileDialogs.size(), dialogs + 1);
  QCOMPARE(f.Script.FileDialogs.back().Options.Title, QStringLiteral("分割するファイルを選択する"));

  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
  QCOMPARE(TPasteFixture::ReadFile(f.PathOf("target")), QByteArray("ba"));
}

void TPasteJobTest::listStaysLiveDuringAJoin() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a"), f.MakeFile("b", "bb"), f.MakeFile("c", "ccc")});
  f.Script.SaveFiles.push_back(f.PathOf("target"));
  f.Window->btnPaste->click();

  // While the join runs: sort, select, edit and drop. None of it reaches the join.
  f.Window->lvPasteColumnClick(3);
  f.Window->lvPasteColumnClick(3);
  f.Select("x..");
  QVERIFY(f.Model().setData(f.Model().index(0, 0), "edited"));
  f.Drop({f.MakeFile("d", "dddd")});
  QTRY_COMPARE(f.Model().Count(), 4);  // the drop arrives before the join's end
  QCOMPARE(f.Captions(), QStringLiteral("edited,b,a,d"));

  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox});
  QCOMPARE(TPasteFixture::ReadFile(f.PathOf("target")), QByteArray("abbccc"));
  QCOMPARE(f.Model().Count(), 0);  // the dropped row went too
  QCOMPARE(f.Window->FPasteTotal, 0);
  QCOMPARE(f.Model().Tag, ~3);
}

void TPasteJobTest::saveDialogProposesTheSetsName_data() {
  QTest::addColumn<QStringList>("rows");  // paths in the scratch folder, in list order
  QTest::addColumn<QString>("name");      // proposed name, empty for none
  QTest::newRow("one set in any order") << QStringList{"big.002", "big.000", "big.1000"} << "big";
  QTest::newRow("double extension") << QStringList{"movie.avi.000", "movie.avi.001"} << "movie.avi";
  QTest::newRow("two names") << QStringList{"big.000", "bag.001"} << "";
  QTest::newRow("two folders") << QStringList{"big.000", "sub/big.001"} << "";
  QTest::newRow("a row not numbered") << QStringList{"big.000", "big.txt"} << "";
  QTest::newRow("two digits are no piece") << QStringList{"big.00", "big.01"} << "";
}

void TPasteJobTest::saveDialogProposesTheSetsName() {
  QFETCH(QStringList, rows);
  QFETCH(QString, name);
  TPasteFixture f;
  QVERIFY(QDir(f.Dir.Path()).mkdir("sub"));
  for (const QString& row : rows) f.MakeFile(row, row.toUtf8());
  // One drop per row keeps the list's order; the first one's offer of its
  // whole set is declined.
  f.Script.Boxes.Answer = [](const tavrin::test::TShownBox&) { return int(tavrin::IDNO); };
  for (const QString& row : rows) f.Drop({f.PathOf(row)});
  QTRY_COMPARE(f.Model().Count(), rows.size());
  for (int row = 0; row < rows.size(); ++row)
    QCOMPARE(QString::fromStdString(f.Model().Row(row).File.Path), f.PathOf(rows[row]));

  f.Window->btnPaste->click();  // cancelled

  const auto saves = f.Script.Dialogs(tavrin::test::TFileDialogKind::Save);
  QCOMPARE(saves.size(), 1u);
  QCOMPARE(saves[0].FileName, name);
  QCOMPARE(saves[0].InitialDir, name.isEmpty() ? QString() : f.Dir.Path());
  QVERIFY(saves[0].Title.isEmpty());
  QVERIFY(saves[0].OverwritePrompt);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("11111111111"));
}

QTEST_MAIN(TPasteJobTest)
#include "paste_job_test.moc"
