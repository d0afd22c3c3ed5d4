// The join job: Execute, the worker's run and its end, through the window.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "checks/RecoveryAssess.h"
#include "NativePath.h"
#include "hashing/Hashes.h"
#include "NowPaste.h"
#include "Pictures.h"
#include "join/RowMarks.h"
#include "paste_fixture.h"

#include <QFileInfo>

namespace {

const QString DoneBox = QStringLiteral("確認: ファイルの結合か完了しました。");
const QString NotDoneBox = QStringLiteral("注意: ファイルの結合を行いませんでした。");
const QString MissingBox = QStringLiteral("エラー: 結合しようとしているファイルで、存在しないファイルがあります。");

QList<QObject*> PasteMenuItems(const TfrmMain& w) {
  return {w.tabPaste->mnuAdd,  w.tabPaste->mnuAddSet, w.tabPaste->mnuDel,   w.tabPaste->mnuUp,
          w.tabPaste->mnuDown, w.tabPaste->mnuPaste,  w.tabPaste->mnuVerify};
}

// "1111111111111" when all twelve join commands and the drag are enabled, in their lock order.
QString CommandState(const TfrmMain& w) {
  QString state;
  for (QObject* command : PasteMenuItems(w)) state += command->property("enabled").toBool() ? '1' : '0';
  for (QPushButton* button : {w.tabPaste->btnAdd, w.tabPaste->btnDel, w.tabPaste->btnUp, w.tabPaste->btnDown, w.tabPaste->btnPaste})
    state += button->isEnabled() ? '1' : '0';
  state += w.tabPaste->lvPaste->dragEnabled() ? '1' : '0';  // rows dragged within the list
  return state;
}

bool JoinIdle(const TfrmMain& w) {
  return w.tabPaste->btnPaste->isEnabled() && dlgNowPaste == nullptr && dlgNowRepair == nullptr;
}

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
  void checkedJoinAndVerify();
  void joinAndVerifyRepairFromRecoveryFiles();
  void verifyReportsOnlyWhatItChecked();
  void checksumFileThatCantBeUsedIsAskedAbout();
  void damagedAndMissingRowsAreMarkedUntilTheListChanges();
  void aStoppedRepairSaysWhatItRebuilt();
  void aRepairedMissingPieceTakesItsPlaceInTheList();
  void aJoinOfPartOfASetJoinsExactlyTheList();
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

  f.Window->tabPaste->lvPasteColumnClick(0);  // sorted by name; the state outlives the join
  f.Select("...x");
  f.Window->tabPaste->btnUp->click();  // a b d c
  f.Select("x...");
  f.Window->tabPaste->btnDown->click();  // b a d c
  QCOMPARE(f.Captions(), QStringLiteral("b,a,d,c"));

  const QString target = f.PathOf("joined.bin");
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QCOMPARE(CommandState(*f.Window), QStringLiteral("0000000000000"));
  QVERIFY(dlgNowPaste != nullptr);
  QTRY_VERIFY(JoinIdle(*f.Window));

  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox});
  QCOMPARE(TPasteFixture::ReadFile(target), b + a + d + c);
  QCOMPARE(f.Model().Count(), 0);
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 0);
  QCOMPARE(f.StatusText(1), QStringLiteral("0 ファイル"));
  QCOMPARE(f.StatusText(2), QStringLiteral("ファイルサイズ : 0バイト"));
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));

  // The next join asks again with an empty name; the emptied list has no
  // sort state left, so its first sort is ascending.
  QCOMPARE(f.Model().Tag, 0);
  f.AddByDialog({f.PathOf("a.001"), f.PathOf("c.003")});
  f.Window->tabPaste->lvPasteColumnClick(1);
  f.Window->tabPaste->lvPasteColumnClick(1);
  QCOMPARE(f.Captions(), QStringLiteral("c,a"));  // by extension, descending
  f.Window->tabPaste->btnPaste->click();  // cancelled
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
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
}

void TPasteJobTest::emptyListDoesNothing() {
  TPasteFixture f;
  f.Window->tabPaste->btnPaste->click();
  QVERIFY(f.Script.Boxes.Shown.empty());
  QVERIFY(f.Script.FileDialogs.empty());
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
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

  f.Window->tabPaste->btnPaste->click();

  QCOMPARE(f.Script.BoxLog(), QStringList{MissingBox});
  QCOMPARE(f.Script.Boxes.Shown.front().Flags, unsigned(tavrin::MB_ICONERROR | tavrin::MB_OK));
  QCOMPARE(f.Script.FileDialogs.size(), 1u);  // only the add dialog
  QCOMPARE(f.Captions(), QStringLiteral("a,b,c"));
  QCOMPARE(f.SelectedMask(), QStringLiteral(".x."));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 3);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
}

void TPasteJobTest::cancelledSaveDialogChangesNothing() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a")});
  f.Window->tabPaste->btnPaste->click();
  QCOMPARE(f.Script.FileDialogs.size(), 2u);
  QVERIFY(f.Script.Boxes.Shown.empty());
  QVERIFY(dlgNowPaste == nullptr);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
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
  f.Window->tabPaste->lvPasteColumnClick(0);
  f.Window->tabPaste->lvPasteColumnClick(0);  // c, b, a
  f.Select("x.x");

  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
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
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 6);
  QCOMPARE(f.Model().Tag, ~0);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));
}

void TPasteJobTest::abortedJoinKeepsListAndTarget() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  f.AddByDialog({f.MakeFile("a", "aaa"), f.MakeFile("b", "bb")});
  const QString target = f.MakeFile("target", "old bytes");
  f.Script.SaveFiles.push_back(target);

  f.Window->tabPaste->btnPaste->click();
  // The worker waits for its first report until this thread runs its
  // events again, so the stop request comes before it has finished a file.
  QVERIFY(dlgNowPaste != nullptr);
  dlgNowPaste->btnAbort->click();
  QTRY_VERIFY(JoinIdle(*f.Window));

  QCOMPARE(f.Script.BoxLog(), QStringList{NotDoneBox});
  QCOMPARE(TPasteFixture::ReadFile(target), QByteArray("old bytes"));
  QCOMPARE(f.Captions(), QStringLiteral("a,b"));
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 5);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
  QVERIFY(IsEmptyFolder(f.PathOf("tmp")));
}

void TPasteJobTest::commandsLockedWhileSplitPageStaysUsable() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a"), f.MakeFile("b", "b")});
  QVERIFY(f.Activate());
  f.Select(".x");
  // When idle the shortcuts work, also with the focus in the list.
  f.Window->tabPaste->lvPaste->setFocus();
  QTest::keyClick(f.Window->tabPaste->lvPaste, Qt::Key_Up, Qt::ControlModifier);
  QCOMPARE(f.Captions(), QStringLiteral("b,a"));
  QTest::keyClick(f.Window->tabPaste->lvPaste, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(f.Script.FileDialogs.size(), 2u);
  QCOMPARE(f.Script.FileDialogs.back().Kind, tavrin::test::TFileDialogKind::Open);

  f.Script.SaveFiles.push_back(f.PathOf("target"));
  f.Window->tabPaste->btnPaste->click();
  // Until this thread runs its events again the join cannot end.
  QCOMPARE(CommandState(*f.Window), QStringLiteral("0000000000000"));
  const std::size_t dialogs = f.Script.FileDialogs.size();
  for (int key : {Qt::Key_A, Qt::Key_G, Qt::Key_Down})
    QTest::keyClick(f.Window->tabPaste->lvPaste, Qt::Key(key), Qt::ControlModifier);
  QTest::keyClick(f.Window->tabPaste->lvPaste, Qt::Key_Delete);
  QCOMPARE(f.Script.FileDialogs.size(), dialogs);
  QCOMPARE(f.Captions(), QStringLiteral("b,a"));
  QVERIFY(!f.Window->close());  // the close guard reads the lock

  f.Window->PageControl->setCurrentWidget(f.Window->tabCut);
  QVERIFY(f.Window->tabCut->btnCutOpen->isEnabled());
  QVERIFY(f.Window->tabCut->btnCut->isEnabled());
  QTest::keyClick(f.Window.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(f.Script.FileDialogs.size(), dialogs + 1);
  QCOMPARE(f.Script.FileDialogs.back().Options.Title, QStringLiteral("分割するファイルを選択する"));

  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
  QCOMPARE(TPasteFixture::ReadFile(f.PathOf("target")), QByteArray("ba"));
}

void TPasteJobTest::listStaysLiveDuringAJoin() {
  TPasteFixture f;
  f.AddByDialog({f.MakeFile("a", "a"), f.MakeFile("b", "bb"), f.MakeFile("c", "ccc")});
  f.Script.SaveFiles.push_back(f.PathOf("target"));
  f.Window->tabPaste->btnPaste->click();

  // While the join runs: sort, select, edit and drop. None of it reaches the join.
  f.Window->tabPaste->lvPasteColumnClick(3);
  f.Window->tabPaste->lvPasteColumnClick(3);
  f.Select("x..");
  QVERIFY(f.Model().setData(f.Model().index(0, 0), "edited"));
  f.Drop({f.MakeFile("d", "dddd")});
  QTRY_COMPARE(f.Model().Count(), 4);  // the drop arrives before the join's end
  QCOMPARE(f.Captions(), QStringLiteral("edited,b,a,d"));

  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox});
  QCOMPARE(TPasteFixture::ReadFile(f.PathOf("target")), QByteArray("abbccc"));
  QCOMPARE(f.Model().Count(), 0);  // the dropped row went too
  QCOMPARE(f.Window->tabPaste->FPasteTotal, 0);
  QCOMPARE(f.Model().Tag, 0);  // an empty list keeps no sort state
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

  f.Window->tabPaste->btnPaste->click();  // cancelled

  const auto saves = f.Script.Dialogs(tavrin::test::TFileDialogKind::Save);
  QCOMPARE(saves.size(), 1u);
  QCOMPARE(saves[0].FileName, name);
  QCOMPARE(saves[0].InitialDir, name.isEmpty() ? QString() : f.Dir.Path());
  QVERIFY(saves[0].Title.isEmpty());
  QVERIFY(saves[0].OverwritePrompt);
  QCOMPARE(CommandState(*f.Window), QStringLiteral("1111111111111"));
}

namespace {

// movie.000 .. movie.002 with movie.sha256 (and movie.crc when asked) beside
// them, in the fixture's folder; the pieces' paths.
QStringList MakeCheckedSet(TPasteFixture& f, bool withCrc) {
  const QByteArray parts[] = {QByteArray(1000, 'a'), QByteArray(2000, 'b'), QByteArray(300, 'c')};
  QStringList pieces;
  std::string sums;
  tavrin::TCrc32 crc;
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("movie.00%1").arg(i);
    pieces << f.MakeFile(name, parts[i]);
    sums += tavrin::Sha256Line(tavrin::Sha256Of(parts[i].toStdString()), name.toStdString());
    crc.Update(parts[i].data(), static_cast<std::size_t>(parts[i].size()));
  }
  f.MakeFile("movie.sha256", QByteArray::fromStdString(sums));
  if (withCrc) f.MakeFile("movie.crc", QByteArray::fromStdString(tavrin::BuildCrcFile("movie.mp4", 3300, crc.Value())));
  return pieces;
}

// The verify command's box for the list `pieces`.
QStringList VerifyBoxes(TPasteFixture& f, const QStringList& pieces) {
  f.Window->tabPaste->ClearPasteList();
  f.AddByDialog(pieces);
  f.Script.Boxes.Shown.clear();
  f.Window->tabPaste->mnuVerify->trigger();
  if (!QTest::qWaitFor([&f] { return JoinIdle(*f.Window); }, 20000)) return {QStringLiteral("(verify did not end)")};
  return f.Script.BoxLog();
}

}  // namespace

// The report says what was checked, and only that: a list without a piece
// of the file, a file with no usable line, no file at all.
void TPasteJobTest::verifyReportsOnlyWhatItChecked() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QStringList pieces = MakeCheckedSet(f, false);
  QCOMPARE(VerifyBoxes(f, pieces), QStringList{QStringLiteral("確認: 3 個の分割したファイルはすべて正常です。")});
  QCOMPARE(VerifyBoxes(f, {pieces[0], pieces[2]}),
           QStringList{QStringLiteral("注意: 「movie.001」が一覧にありません。")});
  f.MakeFile("movie.sha256", QByteArray("not a checksum line\n"));
  QCOMPARE(VerifyBoxes(f, pieces),
           QStringList{QStringLiteral("注意: チェックサムファイル「movie.sha256」を使えません（読み取れる行がありません）。"
                                      "\r\n検証できません。")});
  QVERIFY(QFile::remove(f.PathOf("movie.sha256")));
  QCOMPARE(VerifyBoxes(f, pieces),
           QStringList{QStringLiteral("注意: チェックサムファイル（.sha256 または .crc）が見つからないため、検証できません。")});
}

// No checksum file beside the set can be used: one question, No by default;
// Yes joins unchecked. With a .crc that can be used, the end box says which
// file could not be.
void TPasteJobTest::checksumFileThatCantBeUsedIsAskedAbout() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QStringList pieces = MakeCheckedSet(f, true);
  f.MakeFile("movie.sha256", QByteArray());
  const QString target = f.PathOf("movie.mp4");
  f.AddByDialog(pieces);
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox + QStringLiteral("\r\nCRC-32 で結合したファイルを確認しました。"
                                                                   "\r\nチェックサムファイル「movie.sha256」を使えません"
                                                                   "（読み取れる行がありません）。")});
  QVERIFY(QFile::remove(target));

  f.MakeFile("movie.crc", QByteArray("filename=movie.mp4\r\n"));
  const QString question = QStringLiteral(
      "確認: チェックサムファイル「movie.sha256」を使えません（読み取れる行がありません）。\r\n"
      "チェックサムファイル「movie.crc」を使えません（size= または crc32= の行がありません）。\r\n"
      "確認せずに結合しますか。");
  for (const int answer : {int(tavrin::IDNO), int(tavrin::IDYES)}) {
    f.Window->tabPaste->ClearPasteList();
    f.AddByDialog(pieces);
    f.Script.Boxes.Shown.clear();
    f.Script.Boxes.Answers = {answer};
    f.Script.SaveFiles.push_back(target);
    f.Window->tabPaste->btnPaste->click();
    QTRY_VERIFY(JoinIdle(*f.Window));
    QCOMPARE(f.Script.Boxes.Shown.front().Flags, unsigned(tavrin::MB_ICONQUESTION | tavrin::MB_YESNO | tavrin::MB_DEFBUTTON2));
    QCOMPARE(f.Script.BoxLog(), answer == int(tavrin::IDNO) ? QStringList({question, NotDoneBox})
                                                            : QStringList({question, DoneBox}));
    QCOMPARE(QFile::exists(target), answer == int(tavrin::IDYES));
  }
}


// A set with its checksum files: the save dialog proposes the original name,
// the join says what it checked; after one damaged byte, verify names the
// piece and the join refuses, the old target unchanged.
void TPasteJobTest::checkedJoinAndVerify() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QByteArray parts[] = {QByteArray(1000, 'a'), QByteArray(2000, 'b'), QByteArray(300, 'c')};
  QStringList pieces;
  std::string sums;
  tavrin::TCrc32 crc;
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("movie.00%1").arg(i);
    pieces << f.MakeFile(name, parts[i]);
    sums += tavrin::Sha256Line(tavrin::Sha256Of(parts[i].toStdString()), name.toStdString());
    crc.Update(parts[i].data(), static_cast<std::size_t>(parts[i].size()));
  }
  f.MakeFile("movie.sha256", QByteArray::fromStdString(sums));
  f.MakeFile("movie.crc", QByteArray::fromStdString(tavrin::BuildCrcFile("movie.mp4", 3300, crc.Value())));
  f.AddByDialog(pieces);

  const QString target = f.PathOf("movie.mp4");
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  const auto saves = f.Script.Dialogs(tavrin::test::TFileDialogKind::Save);
  QCOMPARE(saves.back().FileName, QStringLiteral("movie.mp4"));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox + QStringLiteral("\r\nSHA-256 で 3 個の分割したファイルを確認しました。")});
  QCOMPARE(TPasteFixture::ReadFile(target), parts[0] + parts[1] + parts[2]);

  // One byte of the middle piece damaged.
  QByteArray damaged = parts[1];
  damaged[7] = 'x';
  f.MakeFile("movie.001", damaged);
  f.AddByDialog(pieces);
  f.Script.Boxes.Shown.clear();
  QVERIFY(f.Window->tabPaste->popPaste->actions().contains(f.Window->tabPaste->mnuVerify));
  f.Window->tabPaste->mnuVerify->trigger();
  QCOMPARE(CommandState(*f.Window), QStringLiteral("0000000000000"));  // verify locks the page as a join does
  QTRY_VERIFY(JoinIdle(*f.Window));
  const QString report = QStringLiteral("「movie.001」が壊れています。\r\nこれらの分割したファイルをもう一度送ってもらうか、コピーし直してください。");
  QCOMPARE(f.Script.BoxLog(), QStringList{QStringLiteral("注意: ") + report});

  f.Script.Boxes.Shown.clear();
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList({QStringLiteral("エラー: ") + report, NotDoneBox}));
  QCOMPARE(TPasteFixture::ReadFile(target), parts[0] + parts[1] + parts[2]);
  QCOMPARE(f.Model().Count(), 3);  // the list stays for another try
}

// A set protected by par2's recovery files, one piece damaged: the join
// writes the original and names the rebuilt piece, leaving the piece as it
// came; verify offers the repair, and after Yes the piece is whole.
void TPasteJobTest::joinAndVerifyRepairFromRecoveryFiles() {
  QProcess version;
  version.start(QStringLiteral("par2"), {QStringLiteral("--version")});
  if (!version.waitForFinished(10000) || version.exitCode() != 0) QSKIP("par2 (Debian package par2) is not installed");
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QByteArray parts[] = {QByteArray(1000, 'a'), QByteArray(2000, 'b'), QByteArray(300, 'c')};
  QStringList pieces;
  std::string sums;
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("movie.00%1").arg(i);
    pieces << f.MakeFile(name, parts[i]);
    sums += tavrin::Sha256Line(tavrin::Sha256Of(parts[i].toStdString()), name.toStdString());
  }
  f.MakeFile("movie.sha256", QByteArray::fromStdString(sums));
  QProcess par2;
  par2.setWorkingDirectory(QFileInfo(pieces[0]).path());
  par2.start(QStringLiteral("par2"), {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-s2000"),
                                      QStringLiteral("-c1"), QStringLiteral("movie.par2"), QStringLiteral("movie.000"),
                                      QStringLiteral("movie.001"), QStringLiteral("movie.002")});
  QVERIFY(par2.waitForFinished(20000));
  QCOMPARE(par2.exitCode(), 0);
  QByteArray damaged = parts[1];
  damaged[7] = 'x';
  f.MakeFile("movie.001", damaged);
  f.AddByDialog(pieces);

  const QString target = f.PathOf("movie.bin");
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox + QStringLiteral("\r\nSHA-256 で 3 個の分割したファイルを確認しました。"
                                                                   "\r\n修復用ファイルで「movie.001」を復元しました。")});
  QCOMPARE(TPasteFixture::ReadFile(target), parts[0] + parts[1] + parts[2]);
  QCOMPARE(TPasteFixture::ReadFile(pieces[1]), damaged);

  f.AddByDialog(pieces);
  f.Script.Boxes.Shown.clear();
  f.Script.Boxes.Answers = {tavrin::IDYES};
  f.Window->tabPaste->mnuVerify->trigger();
  QTRY_VERIFY(JoinIdle(*f.Window) && f.Script.Boxes.Shown.size() == 2);
  QTRY_VERIFY(JoinIdle(*f.Window));
  const QString report = QStringLiteral(
      "確認: 「movie.001」が壊れています。\r\nこれらの分割したファイルをもう一度送ってもらうか、コピーし直してください。"
      "\r\n修復用ファイルで修復できます（予備 0 個分）。\r\n修復しますか。");
  QCOMPARE(f.Script.BoxLog(), QStringList({report, QStringLiteral("確認: 修復用ファイルで「movie.001」を復元しました。")}));
  QCOMPARE(f.Script.Boxes.Shown.front().Flags, unsigned(tavrin::MB_ICONQUESTION | tavrin::MB_YESNO | tavrin::MB_DEFBUTTON2));
  QCOMPARE(TPasteFixture::ReadFile(pieces[1]), parts[1]);
}


namespace {

// A row's mark as the list shows it: its tooltip, or "-" for none; "?" when
// the picture doesn't go with the tooltip.
QString MarkOf(TPasteFixture& f, int row) {
  const QModelIndex name = f.Model().index(row, tavrin::TPasteListModel::ColName);
  const QString tip = f.Model().data(name, Qt::ToolTipRole).toString();
  const qint64 icon = f.Model().data(name, Qt::DecorationRole).value<QIcon>().cacheKey();
  for (const auto mark : {tavrin::TRowMark::Damaged, tavrin::TRowMark::Missing}) {
    if (tip == QString::fromStdString(tavrin::RowMarkText(mark)))
      return icon == tavrin::MarkedDocumentIcon(mark).cacheKey() ? tip : QStringLiteral("?");
  }
  if (!tip.isEmpty()) return tip;
  return icon == tavrin::DocumentIcon().cacheKey() ? QStringLiteral("-") : QStringLiteral("?");
}

QStringList MarksOf(TPasteFixture& f) {
  QStringList marks;
  for (int row = 0; row < f.Model().Count(); ++row) marks << MarkOf(f, row);
  return marks;
}

}  // namespace

// After a verify, and after a join refused for a damaged piece, the rows
// found damaged or missing carry a picture and a tooltip that says why; any
// change of the rows clears them, as they told of the list that was checked.
void TPasteJobTest::damagedAndMissingRowsAreMarkedUntilTheListChanges() {
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  const QStringList pieces = MakeCheckedSet(f, false);
  const QString damaged = QString::fromStdString(tavrin::RowMarkText(tavrin::TRowMark::Damaged));
  const QString missing = QString::fromStdString(tavrin::RowMarkText(tavrin::TRowMark::Missing));
  f.MakeFile("movie.001", QByteArray(2000, 'x'));
  f.AddByDialog(pieces);
  QVERIFY(QFile::remove(pieces[2]));  // gone after it was added
  f.Window->tabPaste->mnuVerify->trigger();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog().size(), 1);
  QCOMPARE(MarksOf(f), QStringList({"-", damaged, missing}));
  f.Select("x..");
  f.Window->tabPaste->btnDown->click();  // moved: the marks go
  QCOMPARE(MarksOf(f), QStringList({"-", "-", "-"}));

  // The join refuses the damaged piece: it is marked, the list kept.
  f.MakeFile("movie.002", QByteArray(300, 'c'));
  f.Window->tabPaste->ClearPasteList();
  f.AddByDialog(pieces);
  f.Script.SaveFiles.push_back(f.PathOf("movie.mp4"));
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog().back(), NotDoneBox);
  QCOMPARE(MarksOf(f), QStringList({"-", damaged, "-"}));
  f.AddByDialog({f.MakeFile("other", "o")});  // added: the marks go
  QCOMPARE(MarksOf(f), QStringList({"-", "-", "-", "-"}));

  // A verify that finds the set whole leaves no mark.
  f.MakeFile("movie.001", QByteArray(2000, 'b'));
  QCOMPARE(VerifyBoxes(f, pieces), QStringList{QStringLiteral("確認: 3 個の分割したファイルはすべて正常です。")});
  QCOMPARE(MarksOf(f), QStringList({"-", "-", "-"}));
}

namespace {

// Clicks Abort in the repair's dialog inside the report that shows the
// first piece it writes ("movie.001 を復元しています。"), and notes what the
// dialog said: the label's tooltip change, which SetMessage sends at once,
// is the sign, and the worker waits for that report.
class TAbortAtFirstWrite final : public QObject {
public:
  TAbortAtFirstWrite() { qApp->installEventFilter(this); }
  ~TAbortAtFirstWrite() override { qApp->removeEventFilter(this); }
  QString Piece, Caption, AfterAbort;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTipChange || dlgNowRepair == nullptr || watched != dlgNowRepair->lblMessage ||
        !Piece.isEmpty())
      return false;
    const QString line = dlgNowRepair->lblMessage->toolTip();
    if (!line.endsWith(QStringLiteral(" を復元しています。"))) return false;
    Piece = line.section(' ', 0, 0);
    Caption = dlgNowRepair->windowTitle();
    if (dlgNowPaste != nullptr) Caption += QStringLiteral(" (and the join's dialog)");
    dlgNowRepair->btnAbortClick();
    AfterAbort = dlgNowRepair->lblMessage->text();
    return false;
  }
};

bool HavePar2() {
  QProcess version;
  version.start(QStringLiteral("par2"), {QStringLiteral("--version")});
  return version.waitForFinished(10000) && version.exitCode() == 0;
}

// movie.000 ... movie.002 with their .sha256 and par2's recovery files for
// `recovery` pieces (a slice is a piece); the pieces' bytes in `parts`.
QStringList MakeProtectedSet(TPasteFixture& f, int recovery, QByteArray (&parts)[3]) {
  parts[0] = QByteArray(1000, 'a');
  parts[1] = QByteArray(2000, 'b');
  parts[2] = QByteArray(300, 'c');
  QStringList pieces;
  std::string sums;
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("movie.00%1").arg(i);
    pieces << f.MakeFile(name, parts[i]);
    sums += tavrin::Sha256Line(tavrin::Sha256Of(parts[i].toStdString()), name.toStdString());
  }
  f.MakeFile("movie.sha256", QByteArray::fromStdString(sums));
  QProcess par2;
  par2.setWorkingDirectory(QFileInfo(pieces[0]).path());
  par2.start(QStringLiteral("par2"), {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-s2000"),
                                      QStringLiteral("-c%1").arg(recovery), QStringLiteral("movie.par2"),
                                      QStringLiteral("movie.000"), QStringLiteral("movie.001"),
                                      QStringLiteral("movie.002")});
  if (!par2.waitForFinished(20000) || par2.exitCode() != 0) return {};
  return pieces;
}

}  // namespace

// The repair that verify offers runs under its own words (修復), never the
// join's. Stopped after it rebuilt one of two pieces: the box says which,
// and the marks follow the disk: the rebuilt row's mark goes, the other
// stays, as its piece is as it was.
void TPasteJobTest::aStoppedRepairSaysWhatItRebuilt() {
  if (!HavePar2()) QSKIP("par2 (Debian package par2) is not installed");
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  QByteArray parts[3];
  const QStringList pieces = MakeProtectedSet(f, 2, parts);
  QCOMPARE(pieces.size(), 3);
  const QByteArray damaged1 = QByteArray(2000, 'x'), damaged2 = QByteArray(300, 'y');
  f.MakeFile("movie.001", damaged1);
  f.MakeFile("movie.002", damaged2);
  f.AddByDialog(pieces);
  f.Script.Boxes.Shown.clear();
  f.Script.Boxes.Answers = {tavrin::IDYES, tavrin::IDOK};
  // Abort within the report of the first piece the repair writes (the
  // set's order is par2's), while the worker waits for it.
  TAbortAtFirstWrite abort;
  f.Window->tabPaste->mnuVerify->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(JoinIdle(*f.Window) && f.Script.Boxes.Shown.size() == 2, 20000);
  const QString first = abort.Piece;
  QVERIFY(first == "movie.001" || first == "movie.002");
  QCOMPARE(abort.Caption, QStringLiteral("修復"));
  QCOMPARE(abort.AfterAbort, QStringLiteral("ファイルの修復を中断しています..."));
  QCOMPARE(f.Script.BoxLog().size(), 2);
  QCOMPARE(f.Script.BoxLog()[1], QStringLiteral("注意: ファイルの修復を中止しました。\r\n修復用ファイルで「%1」を復元しました。"
                                                "\r\nほかの分割したファイルは元のままです。")
                                     .arg(first));
  const bool oneFirst = first == "movie.001";
  QCOMPARE(TPasteFixture::ReadFile(pieces[1]), oneFirst ? parts[1] : damaged1);
  QCOMPARE(TPasteFixture::ReadFile(pieces[2]), oneFirst ? damaged2 : parts[2]);
  const QString mark = QString::fromStdString(tavrin::RowMarkText(tavrin::TRowMark::Damaged));
  QCOMPARE(MarksOf(f), oneFirst ? QStringList({"-", "-", mark}) : QStringList({"-", mark, "-"}));
}

// After verify's repair the piece that was missing is whole on disk and in
// the list, in its place by number, so the join that follows takes it.
void TPasteJobTest::aRepairedMissingPieceTakesItsPlaceInTheList() {
  if (!HavePar2()) QSKIP("par2 (Debian package par2) is not installed");
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  QByteArray parts[3];
  const QStringList pieces = MakeProtectedSet(f, 1, parts);
  QCOMPARE(pieces.size(), 3);
  QVERIFY(QFile::remove(pieces[1]));
  f.AddByDialog({pieces[2], pieces[0]});
  f.Script.Boxes.Shown.clear();
  f.Script.Boxes.Answers = {tavrin::IDYES, tavrin::IDOK};
  f.Window->tabPaste->mnuVerify->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(JoinIdle(*f.Window) && f.Script.Boxes.Shown.size() == 2, 20000);
  QCOMPARE(f.Script.BoxLog()[1], QStringLiteral("確認: 修復用ファイルで「movie.001」を復元しました。"));
  QCOMPARE(TPasteFixture::ReadFile(pieces[1]), parts[1]);
  QCOMPARE(f.Column(1), QStringList({".000", ".001", ".002"}));  // added as .002, .000
  QCOMPARE(MarksOf(f), QStringList({"-", "-", "-"}));

  const QString target = f.PathOf("movie.bin");
  f.Script.Boxes.Shown.clear();
  f.Script.SaveFiles.push_back(target);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));
  QCOMPARE(f.Script.BoxLog(), QStringList{DoneBox + QStringLiteral("\r\nSHA-256 で 3 個の分割したファイルを確認しました。")});
  QCOMPARE(TPasteFixture::ReadFile(target), parts[0] + parts[1] + parts[2]);
}

// Eight pieces with recovery files for two pieces, .003 deleted and .005
// damaged. The set command adds .000-.002 and stops at the gap; Execute
// asks one question that names every left-out piece with its state,
// before anything is rebuilt (the progress dialog never says it rebuilds),
// and Yes writes exactly the three pieces; the end box says the file is not
// the whole set. The pieces stay as they were.
void TPasteJobTest::aJoinOfPartOfASetJoinsExactlyTheList() {
  QProcess version;
  version.start(QStringLiteral("par2"), {QStringLiteral("--version")});
  if (!version.waitForFinished(10000) || version.exitCode() != 0) QSKIP("par2 (Debian package par2) is not installed");
  TPasteFixture f;
  TTempFolder temp(f.PathOf("tmp"));
  QList<QByteArray> parts;
  QStringList pieces, names;
  std::string sums;
  for (int i = 0; i < 8; ++i) {
    QByteArray bytes(4096, '\0');
    for (int b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 7 + i * 31) & 0xFF);
    parts << bytes;
    names << QStringLiteral("movie.00%1").arg(i);
    pieces << f.MakeFile(names.back(), bytes);
    sums += tavrin::Sha256Line(tavrin::Sha256Of(bytes.toStdString()), names.back().toStdString());
  }
  f.MakeFile("movie.sha256", QByteArray::fromStdString(sums));
  QProcess par2;
  par2.setWorkingDirectory(f.Dir.Path());
  par2.start(QStringLiteral("par2"), QStringList{"create", "-q", "-s4096", "-c2", "movie.par2"} + names);
  QVERIFY(par2.waitForFinished(20000));
  QCOMPARE(par2.exitCode(), 0);
  QVERIFY(QFile::remove(pieces[3]));
  QByteArray damaged = parts[5];
  damaged[100] = 'x';
  f.MakeFile("movie.005", damaged);

  f.Script.OpenFiles.push_back({pieces[0]});
  f.Window->tabPaste->mnuAddSet->trigger();
  QCOMPARE(f.Column(1), QStringList({".000", ".001", ".002"}));
  f.Script.Boxes.Shown.clear();

  const QString target = f.PathOf("movie.mp4");
  f.Script.SaveFiles.push_back(target);
  f.Script.Boxes.Answers = {tavrin::IDYES};
  QStringList linesWhileAsked;
  f.Script.Boxes.WhileOpen = [&](const tavrin::test::TShownBox&) {
    if (dlgNowPaste != nullptr) linesWhileAsked << dlgNowPaste->lblMessage->text();
  };
  const QStringList before = QDir(f.Dir.Path()).entryList(QDir::Files);
  f.Window->tabPaste->btnPaste->click();
  QTRY_VERIFY(JoinIdle(*f.Window));

  using K = tavrin::TListProblem::TKind;
  const std::string question = tavrin::LeftOutQuestion(tavrin::ToNative(f.PathOf("movie.sha256")),
                                                       {{K::Missing, "movie.003", true},
                                                        {K::NotInList, "movie.004"},
                                                        {K::Damaged, "movie.005"},
                                                        {K::NotInList, "movie.006"},
                                                        {K::NotInList, "movie.007"}});
  QCOMPARE(f.Script.BoxLog(), QStringList({QStringLiteral("確認: ") + QString::fromStdString(question),
                                           DoneBox + QStringLiteral("\r\n") +
                                               QString::fromStdString(tavrin::NotWholeSetLine())}));
  QCOMPARE(TPasteFixture::ReadFile(target), parts[0] + parts[1] + parts[2]);
  for (const QString& line : linesWhileAsked)
    QVERIFY2(!line.contains(QString::fromStdString(tavrin::RebuildingText())), qPrintable(line));
  QStringList after = QDir(f.Dir.Path()).entryList(QDir::Files);
  after.removeAll(QStringLiteral("movie.mp4"));
  QCOMPARE(after, before);
  QCOMPARE(TPasteFixture::ReadFile(pieces[5]), damaged);
}

QTEST_MAIN(TPasteJobTest)
#include "paste_job_test.moc"
