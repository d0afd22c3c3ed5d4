// Tavrin's start-up: the application object, Qt's own Japanese texts for the
// standard buttons, the fonts, the main window and the event loop. No
// command-line arguments are read and no settings are kept.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "Application.h"
#include "Fonts.h"
#include "Main.h"
#include "Pictures.h"
#include "WindowThread.h"
#include "platform/Files.h"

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
  tavrin::os::StartSignalCleanup();
  TApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrin"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tavrin"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tavrin"));

  tavrin::InstallQtTranslations();

  tavrin::InstallFontSubstitutes();
  QApplication::setWindowIcon(LoadApplicationIcon());
  tavrin::WindowThread();  // created here, on the window thread

  TfrmMain window;
  window.show();
  return app.exec();
}
