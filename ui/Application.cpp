#include "Application.h"

#include <exception>

#include "Dialogs.h"
#include "WorkerPorts.h"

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
  return false;
}
