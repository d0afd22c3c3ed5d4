/*
 * Turns an exception thrown by any event handler into an error box, so the program keeps running
 * instead of ending. It also installs Qt's Japanese texts and the program's names. Both free
 * functions need the application object to exist already.
 */
#include "Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "Dialogs.h"
#include "workers/WorkerPorts.h"

namespace {
void ReportFailure(const QString& text) {
  tavrin::ShowMessageBox(text, QStringLiteral("Tavrin"), tavrin::MB_ICONERROR | tavrin::MB_OK);
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    ReportFailure(QString::fromLocal8Bit(failure.what()));
  } catch (...) {
    ReportFailure(QStringLiteral("予期しないエラーが発生しました。"));
  }
  // When a handler threw, the event is reported as not handled.
  return false;
}

namespace tavrin {

bool InstallQtTranslations() {
  // Parented to the application object, so it lives and dies with it. When loading fails it is
  // deleted at once, because nothing would ever use it.
  auto* texts = new QTranslator(QCoreApplication::instance());
  if (!texts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete texts;
    return false;
  }
  return QCoreApplication::installTranslator(texts);
}

void NameApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tavrin"));
}

}  // namespace tavrin
