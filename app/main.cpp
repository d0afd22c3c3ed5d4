// Tavrin's start-up: the application object, Qt's own Japanese texts for the
// standard buttons, the fonts, the main window with the files named on the
// command line, and the event loop. No settings are kept.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "Application.h"
#include "CommandLine.h"
#include "Fonts.h"
#include "Main.h"
#include "Pictures.h"
#include "WindowThread.h"
#include "StartUp.h"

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
  // Before any thread exists: SIGTERM, SIGINT and SIGHUP then end the
  // program without leaving a temporary file of a split or join behind.
  tavrin::StartProgram();
  TApplication app(argc, argv);  // takes Qt's own options out of argc/argv
  tavrin::NameApplication();

  tavrin::InstallQtTranslations();

  tavrin::InstallFontSubstitutes();
  QApplication::setWindowIcon(LoadApplicationIcon());
  tavrin::WindowThread();  // created here, on the window thread

  // `tavrin FILE`: split FILE; `tavrin FILE FILE...`: join them, in order.
  const std::vector<std::string> files = tavrin::CommandLineFiles(argc, argv);
  TfrmMain window;
  window.show();
  // Once the window is up, so that a warning about a file shows over it.
  if (!files.empty())
    QMetaObject::invokeMethod(&window, [&window, files] { window.OpenFiles(files); }, Qt::QueuedConnection);
  return app.exec();
}
