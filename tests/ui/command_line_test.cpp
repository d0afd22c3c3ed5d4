// The command line: options, the files it names, and the program's answers
// to --help, --version and a wrong option without a display.

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Main.h"
#include "NativePath.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using tavrin::TCommandAction;
using tavrin::test::TDialogScript;
using tavrin::test::TScratch;

// Lets TCommandAction serve as a QTest data column and be read back with QFETCH;
// addColumn<TCommandAction> needs this registration.
Q_DECLARE_METATYPE(TCommandAction)

namespace {

// Converts each std::string with fromStdString (read as UTF-8), so QCOMPARE can print both lists
// when they differ.
QStringList ToList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

// The built program run with `arguments` under `environment`, which has no
// display of any kind.
struct TRun {
  // Stays -1 when the run timed out or did not exit normally, so such a run fails every row, since
  // rows expect 0, 1 or 2.
  int ExitCode = -1;
  QString Out;
  QString Err;
};
// Each run starts with no display, no platform and none of the three locale variables, whatever
// the test's own environment holds. Only the row's settings are then added. Each setting is split
// at its first '=', so "LC_ALL=C.UTF-8" gives the name LC_ALL and the value C.UTF-8, and "LC_ALL="
// sets it to empty.
TRun RunProgram(const QStringList& arguments, const QStringList& locale) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANG"})
    environment.remove(name);
  for (const QString& setting : locale) environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
  QProcess program;
  program.setProcessEnvironment(environment);
  // TAVRIN_PROGRAM has to expand to a string literal naming the built program, or QStringLiteral
  // will not compile.
  program.start(QStringLiteral(TAVRIN_PROGRAM), arguments);
  TRun run;
  // After 20 seconds the process is killed and reaped, so no child outlives the test, and the
  // returned run keeps ExitCode -1 and empty streams.
  if (!program.waitForFinished(20000)) {
    program.kill();
    program.waitForFinished();
    return run;
  }
  // A crash, such as an abort, is reported as -1 and not as the raw exit code.
  run.ExitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.Out = QString::fromUtf8(program.readAllStandardOutput());
  run.Err = QString::fromUtf8(program.readAllStandardError());
  return run;
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

private slots:
  void optionsAndFiles_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TCommandAction>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("qt");  // what the application object gets after the program's name
    QTest::addColumn<QString>("unknown");
    using A = TCommandAction;
    // With no arguments the action is Run, and QtArguments still holds the program's name alone.
    QTest::newRow("nothing") << QStringList{} << A::Run << QStringList{} << QStringList{} << "";
    QTest::newRow("files in order") << QStringList{"b.bin", "a.bin"} << A::Run << QStringList{"b.bin", "a.bin"}
                                    << QStringList{} << "";
    // A file named before --help is still collected, but the action is Help.
    QTest::newRow("--help") << QStringList{"a.bin", "--help"} << A::Help << QStringList{"a.bin"} << QStringList{}
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << A::Help << QStringList{} << QStringList{} << "";
    QTest::newRow("--version") << QStringList{"--version"} << A::Version << QStringList{} << QStringList{} << "";
    // An unknown -x does not stop the scan, so a later --help still wins.
    QTest::newRow("help wins over a wrong option before it")
        << QStringList{"-x", "--help"} << A::Help << QStringList{} << QStringList{} << "";
    // Only the first unknown option is reported: --frobnicate, not -y.
    QTest::newRow("a wrong option is named") << QStringList{"a.bin", "--frobnicate", "-y"} << A::UnknownOption
                                             << QStringList{"a.bin"} << QStringList{} << "--frobnicate";
    // After "--" every argument is a file, even --help and -style, which would otherwise be Qt's.
    QTest::newRow("-- ends the options")
        << QStringList{"--", "-x", "--help", "-style"} << A::Run << QStringList{"-x", "--help", "-style"}
        << QStringList{} << "";
    QTest::newRow("a lone dash is a file") << QStringList{"-"} << A::Run << QStringList{"-"} << QStringList{} << "";
    // Qt's options keep their values whether separate (-style fusion) or joined
    // (--platform=offscreen). -reverse takes none, and the files keep their order around them.
    QTest::newRow("Qt's options with their values go to Qt")
        << QStringList{"-style", "fusion", "a.bin", "--platform=offscreen", "-reverse", "b.bin"} << A::Run
        << QStringList{"a.bin", "b.bin"} << QStringList{"-style", "fusion", "--platform=offscreen", "-reverse"} << "";
    // -qwindowtitle takes the next argument as its value even when it is --help, so the action
    // stays Run.
    QTest::newRow("a value that looks like an option stays the option's")
        << QStringList{"-qwindowtitle", "--help"} << A::Run << QStringList{} << QStringList{"-qwindowtitle", "--help"}
        << "";
  }
  void optionsAndFiles() {
    QFETCH(QStringList, arguments);
    QFETCH(TCommandAction, action);
    QFETCH(QStringList, files);
    QFETCH(QStringList, qt);
    QFETCH(QString, unknown);
    // argv[0] is "tavrin", as it would be for the real program. The pointers are taken only once
    // texts is complete, so no reallocation can invalidate them.
    std::vector<std::string> texts{"tavrin"};
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    std::vector<const char*> argv;
    for (const std::string& text : texts) argv.push_back(text.c_str());
    const tavrin::TCommandLine line = tavrin::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(line.Action, action);
    QCOMPARE(ToList(line.Files), files);
    // The parser always hands Qt the program's name first, then the options it keeps for Qt.
    QCOMPARE(ToList(line.QtArguments), QStringList{"tavrin"} + qt);
    // UnknownOption is checked only for that action. In other rows the unknown column is empty and
    // the field is not compared.
    if (action == TCommandAction::UnknownOption) QCOMPARE(QString::fromStdString(line.UnknownOption), unknown);
  }

  // Relative names get the current folder in front. "." parts and doubled slashes go, ".." is kept
  // as written, and the 0xff byte survives. The empty name is dropped, so six names give five
  // results. The comparison is done on bytes so that no text conversion can hide a changed byte.
  void namesKeepTheirBytesAndBecomeAbsolute() {
    const std::string here = std::filesystem::current_path().string();
    const std::vector<std::string> files =
        tavrin::AbsoluteFiles({"rel/./a.bin", "/abs//x/./b.bin", "bad\xff.bin", "../up.bin", "./.hidden", ""});
    const std::vector<std::string> expected = {here + "/rel/a.bin", "/abs/x/b.bin", here + "/bad\xff.bin",
                                               here + "/../up.bin", here + "/.hidden"};
    QCOMPARE(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i)
      QCOMPARE(QByteArray::fromStdString(files[i]), QByteArray::fromStdString(expected[i]));
  }

  void messagesLocale_data() {
    QTest::addColumn<QStringList>("settings");  // NAME=VALUE; the other two are unset
    QTest::addColumn<bool>("japanese");
    QTest::newRow("none") << QStringList{} << false;
    // Rows check the order of precedence: LC_ALL over LC_MESSAGES over LANG.
    QTest::newRow("LANG ja") << QStringList{"LANG=ja_JP.UTF-8"} << true;
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LANG=ja_JP.UTF-8", "LC_MESSAGES=C"} << false;
    QTest::newRow("LC_ALL before both") << QStringList{"LC_MESSAGES=C", "LC_ALL=ja_JP.UTF-8"} << true;
    // An empty LC_ALL is skipped and LANG decides. ja with eucJP still counts as Japanese.
    QTest::newRow("an empty one does not count") << QStringList{"LC_ALL=", "LANG=ja_JP.eucJP"} << true;
    QTest::newRow("English") << QStringList{"LANG=en_GB.UTF-8"} << false;
  }
  // Each variable's value and whether it was set at all are both saved, so an unset variable is
  // not restored as an empty one. The guard restores them even when a failing QCOMPARE returns
  // early. The three are cleared before the row's settings apply.
  void messagesLocale() {
    QFETCH(QStringList, settings);
    QFETCH(bool, japanese);
    const QByteArray names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    QByteArray saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
      had[i] = qEnvironmentVariableIsSet(names[i].constData());
      saved[i] = qgetenv(names[i].constData());
      qunsetenv(names[i].constData());
    }
    auto restore = qScopeGuard([&] {
      for (int i = 0; i < 3; ++i) had[i] ? qputenv(names[i].constData(), saved[i]) : qunsetenv(names[i].constData());
    });
    for (const QString& setting : settings)
      qputenv(setting.section('=', 0, 0).toUtf8().constData(), setting.section('=', 1).toUtf8());
    QCOMPARE(tavrin::JapaneseMessages(), japanese);
  }

  // The built program, with no display: it answers and ends without the
  // window system.
  void answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // the start of standard output
    QTest::addColumn<QString>("err");  // the start of standard error
    // LC_ALL=C.UTF-8 overrides LANG=ja, so the help is in English.
    QTest::newRow("help, English") << QStringList{"--help"} << QStringList{"LC_ALL=C.UTF-8", "LANG=ja_JP.UTF-8"} << 0
                                   << "Usage: tavrin [OPTION]... [FILE]...\n" << "";
    QTest::newRow("help, Japanese") << QStringList{"-h"} << QStringList{"LANG=ja_JP.UTF-8"} << 0
                                    << "使い方: tavrin [オプション]... [ファイル]...\n" << "";
    // A file after --version is not opened. The program prints the version and exits 0 with
    // nothing on stderr.
    QTest::newRow("version") << QStringList{"--version", "a.bin"} << QStringList{} << 0 << "Tavrin 2.2.2.55\n" << "";
    // A wrong option exits 2 and writes only to stderr.
    QTest::newRow("a wrong option") << QStringList{"a.bin", "--bogus"} << QStringList{} << 2 << ""
                                    << "tavrin: unknown option '--bogus'\n";
    // LC_MESSAGES alone is enough for the Japanese message.
    QTest::newRow("a wrong option, Japanese") << QStringList{"-q"} << QStringList{"LC_MESSAGES=ja_JP.UTF-8"} << 2 << ""
                                              << "tavrin: 不明なオプションです: '-q'\n";
    // Anything else needs the window: without a display it says so, in
    // place of Qt's abort (exit 134).
    QTest::newRow("no display") << QStringList{"a.bin"} << QStringList{} << 1 << ""
                                << "tavrin: no display (DISPLAY or WAYLAND_DISPLAY is not set)\n";
    // No arguments at all still needs the window, so it too gets the no-display message.
    QTest::newRow("no display, Japanese") << QStringList{} << QStringList{"LANG=ja_JP.UTF-8"} << 1 << ""
                                          << "tavrin: ディスプレイがありません（DISPLAY も WAYLAND_DISPLAY も設定されていません）\n";
  }

  // A platform asked for, or any display, lets Qt decide.
  void noDisplayOnlyWhenNothingNamesOne_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("noDisplay");
    QTest::newRow("nothing") << QStringList{"a.bin"} << QStringList{} << true;
    // Variables that are set but empty name no display, so the answer stays "no display".
    QTest::newRow("empty variables") << QStringList{} << QStringList{"DISPLAY=", "QT_QPA_PLATFORM="} << true;
    QTest::newRow("DISPLAY") << QStringList{} << QStringList{"DISPLAY=:9"} << false;
    QTest::newRow("WAYLAND_DISPLAY") << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
    QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
    // Qt's -platform and -display options name a display just as the environment variables do.
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << QStringList{} << false;
    QTest::newRow("-display") << QStringList{"-display", ":9"} << QStringList{} << false;
    // After "--", -platform is a file name, so nothing names a display.
    QTest::newRow("a file named -platform") << QStringList{"--", "-platform"} << QStringList{} << true;
  }
  // Saves, clears and restores the display variables the way messagesLocale does for the locale
  // ones. It builds argv the way optionsAndFiles does, so NoDisplay sees both the parsed line and
  // the environment.
  void noDisplayOnlyWhenNothingNamesOne() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, settings);
    QFETCH(bool, noDisplay);
    const QByteArray names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QByteArray saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
      had[i] = qEnvironmentVariableIsSet(names[i].constData());
      saved[i] = qgetenv(names[i].constData());
      qunsetenv(names[i].constData());
    }
    auto restore = qScopeGuard([&] {
      for (int i = 0; i < 3; ++i) had[i] ? qputenv(names[i].constData(), saved[i]) : qunsetenv(names[i].constData());
    });
    for (const QString& setting : settings)
      qputenv(setting.section('=', 0, 0).toUtf8().constData(), setting.section('=', 1).toUtf8());
    std::vector<std::string> argv{"tavrin"};
    for (const QString& argument : arguments) argv.push_back(argument.toStdString());
    std::vector<const char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(argument.c_str());
    const tavrin::TCommandLine line = tavrin::ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    QCOMPARE(tavrin::NoDisplay(line), noDisplay);
  }
  void answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, locale);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const TRun run = RunProgram(arguments, locale);
    QCOMPARE(run.ExitCode, exitCode);
    // What is expected at the start of each stream, and nothing on the other.
    QVERIFY2(out.isEmpty() ? run.Out.isEmpty() : run.Out.startsWith(out), qPrintable(run.Out));
    QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : run.Err.startsWith(err), qPrintable(run.Err));
  }

  // frmMain points at the window for code that looks it up. The guard is declared after the
  // window, so it is destroyed first and clears the pointer before the window goes.
  void missingFilesAreNamedInOneBoxAndTheOthersOpen() {
    TScratch dir;
    QVERIFY(dir.IsValid());
    TDialogScript script;
    TfrmMain window;
    frmMain = &window;
    auto forget = qScopeGuard([] { frmMain = nullptr; });
    const std::string good = tavrin::ToNative(dir.MakeSample("movie.avi", 3000));
    const std::string missing = tavrin::ToNative(dir.PathOf("does-not-exist.mp4"));
    const std::string folder = tavrin::ToNative(dir.MakeFolder("Videos"));
    // The missing file and the folder come first and last. The single box names both in the order
    // given, and only the good file reaches the join page.
    window.OpenCommandLineFiles({missing, good, folder});
    QCOMPARE(script.BoxLog(), QStringList{QStringLiteral("エラー: 次のファイルを開けませんでした。\n") +
                                          tavrin::FromNative(missing) + QStringLiteral(" : ファイルが見つかりません。\n") +
                                          tavrin::FromNative(folder) + QStringLiteral(" : フォルダです。")});
    // Three files were named: the join page, with the one that can be opened
    // (the missing ones do not turn it into a single file to split).
    QCOMPARE(window.PageControl->currentWidget(), window.tabPaste);
    QCOMPARE(window.tabPaste->PastePaths(), std::vector<std::string>{good});
    QVERIFY(window.tabCut->FSourceFile.empty());
  }

  // One numbered piece came as one of a set: it opens the join page with
  // its set, in number order, with or without its set's checksum file
  // beside it (its pieces received must never be split over).
  void aPieceWithItsChecksumFileOpensItsSet_data() {
    QTest::addColumn<QString>("besides");  // the set file beside the pieces, if any
    QTest::addColumn<bool>("join");
    QTest::newRow(".sha256") << "clip.sha256" << true;
    QTest::newRow(".crc") << "clip.crc" << true;
    QTest::newRow(".par2") << "clip.par2" << true;
    QTest::newRow("none") << "" << true;
    QTest::newRow("another set's") << "other.sha256" << true;
  }
  // Three 100-byte pieces are made, and the middle one is named. The join page must then list all
  // three in number order, and no box may appear.
  void aPieceWithItsChecksumFileOpensItsSet() {
    QFETCH(QString, besides);
    QFETCH(bool, join);
    TScratch dir;
    QVERIFY(dir.IsValid());
    TDialogScript script;
    TfrmMain window;
    frmMain = &window;
    auto forget = qScopeGuard([] { frmMain = nullptr; });
    // Pieces are made in number order, the same order expected from PastePaths.
    for (const char* name : {"clip.000", "clip.001", "clip.002"}) dir.MakeSample(name, 100);
    if (!besides.isEmpty()) dir.MakeSample(besides, 10);
    const std::string piece = tavrin::ToNative(dir.PathOf("clip.001"));
    window.OpenCommandLineFiles({piece});
    if (join) {
      QCOMPARE(window.PageControl->currentWidget(), window.tabPaste);
      std::vector<std::string> set;
      for (const char* name : {"clip.000", "clip.001", "clip.002"}) set.push_back(tavrin::ToNative(dir.PathOf(name)));
      QCOMPARE(window.tabPaste->PastePaths(), set);
      QVERIFY(window.tabCut->FSourceFile.empty());
    } else {
      QCOMPARE(window.PageControl->currentWidget(), window.tabCut);
      QVERIFY(window.tabCut->FSourceFile == piece);
    }
    QVERIFY(script.Boxes.Shown.empty());
  }

  // The names other splitters give: 7-Zip's from .001, a piece past the
  // first, GNU split's xaa and x00 when the next one is there. A file that
  // only looks like one (alone, or a number no set reaches) is split.
  void onePieceOpensItsSet_data() {
    // Files are made in the set's order, which is also the order expected from PastePaths when the
    // set is joined.
    QTest::addColumn<QStringList>("files");  // made in the folder, in the set's order
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("join");
    QTest::newRow("7-Zip's") << QStringList{"video.mp4.001", "video.mp4.002", "video.mp4.003"} << "video.mp4.001" << true;
    QTest::newRow("a piece past the first") << QStringList{"video.000", "video.001", "video.002", "video.003"}
                                            << "video.003" << true;
    QTest::newRow("GNU letters") << QStringList{"xaa", "xab", "xac"} << "xaa" << true;
    QTest::newRow("GNU digits") << QStringList{"x00", "x01"} << "x00" << true;
    QTest::newRow("GNU, a later piece") << QStringList{"xaa", "xab", "xac"} << "xac" << true;
    // Rows that end in false are a single file with nothing that follows it, so the file goes to
    // the split page as itself.
    QTest::newRow("a lone .001") << QStringList{"report.001"} << "report.001" << false;
    QTest::newRow("a lone xaa") << QStringList{"xaa"} << "xaa" << false;
    QTest::newRow("a number no set reaches") << QStringList{"photo.2024"} << "photo.2024" << false;
  }
  // When joined, the whole set must be listed and the split page left empty. Otherwise the given
  // file must be the split page's source. Either way no box is shown.
  void onePieceOpensItsSet() {
    QFETCH(QStringList, files);
    QFETCH(QString, given);
    QFETCH(bool, join);
    TScratch dir;
    QVERIFY(dir.IsValid());
    TDialogScript script;
    TfrmMain window;
    frmMain = &window;
    auto forget = qScopeGuard([] { frmMain = nullptr; });
    std::vector<std::string> set;
    for (const QString& name : files) {
      dir.MakeSample(name, 100);
      set.push_back(tavrin::ToNative(dir.PathOf(name)));
    }
    const std::string piece = tavrin::ToNative(dir.PathOf(given));
    window.OpenCommandLineFiles({piece});
    if (join) {
      QCOMPARE(window.PageControl->currentWidget(), window.tabPaste);
      QCOMPARE(window.tabPaste->PastePaths(), set);
      QVERIFY(window.tabCut->FSourceFile.empty());
    } else {
      QCOMPARE(window.PageControl->currentWidget(), window.tabCut);
      QVERIFY(window.tabCut->FSourceFile == piece);
    }
    QVERIFY(script.Boxes.Shown.empty());
  }
};

// The class is declared in this .cpp with Q_OBJECT, so its moc output has to be included here.
// QTEST_MAIN creates the application object and runs the slots in order.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
