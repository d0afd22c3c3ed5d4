#include "WindowThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <utility>

namespace tavrin {

TQtWindowThread::TQtWindowThread(QObject* parent) : QObject(parent) {}

void TQtWindowThread::RunAndWait(std::function<void()> call) {
  if (QThread::currentThread() == thread()) {
    call();
    return;
  }
  std::exception_ptr failure;
  // The worker waits here; `call` and `failure` live on its stack until the
  // window thread has finished with them.
  QMetaObject::invokeMethod(
      this,
      [&call, &failure] {
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void TQtWindowThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void TQtWindowThread::Report(std::function<void()> call) {
  if (FReportsInStep.load()) {
    RunAndWait(std::move(call));
  } else {
    Post(std::move(call));
  }
}

TQtWindowThread& WindowThread() {
  // Owned by the application object, so it lives on the window thread and
  // goes with the application.
  static TQtWindowThread* instance = [] {
    auto* created = new TQtWindowThread(QCoreApplication::instance());
    return created;
  }();
  return *instance;
}

}  // namespace tavrin
