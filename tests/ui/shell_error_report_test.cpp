// The standard error report: an exception that escapes an event handler is
// shown in a box, and the program goes on with the next event.

#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "Application.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"

namespace {

// An object whose handler for user events fails.
class TFailingHandler final : public QObject {
public:
  int Handled = 0;

protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++Handled;
    if (Handled == 1) throw std::runtime_error("ファイルが見つかりません");
    if (Handled == 2) throw 42;  // not an exception class
    return true;
  }
};

}  // namespace

class ShellErrorReportTest : public QObject {
  Q_OBJECT

private slots:
  void failuresAreReportedAndTheProgramGoesOn() {
    tavrin::test::TDialogScript script;
    TFailingHandler handler;
    for (int i = 0; i < 3; ++i) QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_COMPARE(handler.Handled, 3);
    QCOMPARE(script.Boxes.Shown.size(), std::size_t{2});
    QCOMPARE(script.Boxes.Shown[0].Text, QString("ファイルが見つかりません"));
    QCOMPARE(script.Boxes.Shown[0].Caption, QString("Tavrin"));
    QCOMPARE(script.Boxes.Shown[0].Flags, unsigned{tavrin::MB_ICONERROR | tavrin::MB_OK});
    QCOMPARE(script.Boxes.Shown[1].Caption, QString("Tavrin"));
    QVERIFY(!script.Boxes.Shown[1].Text.isEmpty());
  }
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  ShellErrorReportTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_error_report_test.moc"
