#pragma once
// The application object. Its one addition is the standard error report: an
// exception that escapes an event handler is shown in a box (its text,
// caption "Tavrin", error icon), and the program goes on.

#include <QApplication>

class TApplication final : public QApplication {
public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
