// Tavrin's start-up: the application object, Qt's own Japanese texts for the
// standard buttons, the fonts, the main window with the files named on the
// command line, and the event loop. No settings are kept.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "Fonts.h"
#include "Main.h"
#include "Pictures.h"
#include "WindowThread.h"
#include "workers/StartUp.h"

namespace {

QIcon LoadApplicationIcon() {
  // The pictures built into the program; drawn in code when there are none.
  QIcon icon;
  for (int size : {16, 32, 48, 256}) {
    const QString name = QString(":/icons/tavrin-%1.png").arg(size);
    if (QFileInfo::exists(name)) icon.addFile(name, QSize(size, size));
  }
  return icon.isNull() ? tavrin::ApplicationIcon() : icon;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before the window system is touched: they work without a display.
  const tavrin::TCommandLine line = tavrin::ParseCommandLine(argc, argv);
  switch (line.Action) {
    case tavrin::TCommandAction::Help:
      std::fputs(tavrin::UsageText(tavrin::JapaneseMessages()).c_str(), stdout);
      return 0;
    case tavrin::TCommandAction::Version:
      std::fputs(tavrin::VersionText().c_str(), stdout);
      return 0;
    case tavrin::TCommandAction::UnknownOption:
      std::fputs(tavrin::UnknownOptionText(line.UnknownOption, tavrin::JapaneseMessages()).c_str(), stderr);
      return 2;
    case tavrin::TCommandAction::Run: break;
  }
  if (tavrin::NoDisplay(line)) {
    std::fputs(tavrin::NoDisplayText(tavrin::JapaneseMessages()).c_str(), stderr);
    return 1;
  }

  // Before any thread exists: SIGTERM, SIGINT and SIGHUP then end the
  // program without leaving a temporary file of a split or join behind.
  tavrin::StartProgram();
  // The application object sees Qt's options only, never the files: a file
  // named like one of them stays a file. Its arguments live as long as it does.
  std::vector<std::string> qtArguments = line.QtArguments;
  std::vector<char*> qtArgv;
  for (std::string& argument : qtArguments) qtArgv.push_back(argument.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArguments.size());
  TApplication app(qtArgc, qtArgv.data());
  tavrin::NameApplication();

  tavrin::InstallQtTranslations();

  tavrin::InstallFontSubstitutes();
  QApplication::setWindowIcon(LoadApplicationIcon());
  tavrin::WindowThread();  // created here, on the window thread

  // `tavrin FILE`: split FILE; `tavrin FILE FILE...`: join them, in order.
  const std::vector<std::string> files = tavrin::AbsoluteFiles(line.Files);
  TfrmMain window;
  window.show();
  // Once the window is up, so that a warning about a file shows over it.
  if (!files.empty())
    QMetaObject::invokeMethod(&window, [&window, files] { window.OpenCommandLineFiles(files); }, Qt::QueuedConnection);
  return app.exec();
}
