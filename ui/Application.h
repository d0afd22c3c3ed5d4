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

namespace tavrin {

// Installs Qt's own Japanese texts (qtbase_ja from Qt's translations folder),
// so that the standard buttons read はい, いいえ, キャンセル. Call once, after
// the application object exists; the texts live as long as it does. False
// when they can't be found, and the buttons stay in English.
bool InstallQtTranslations();

// The program's names: "Tavrin" for Qt and "tavrin" for the desktop entry.
// No display name is set, so that Qt adds nothing to the windows' captions:
// a box reads "確認", not "確認 — Tavrin".
void NameApplication();

}  // namespace tavrin
