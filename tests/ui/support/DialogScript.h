#pragma once
// Scripted dialogs for window tests. While a TDialogScript lives, every
// message box, open/save dialog and folder browser of the program is
// answered from its queues instead of being shown, and recorded.
//
//   TDialogScript script;                  // installs itself
//   script.Boxes.Answers = {tavrin::IDNO}; // next box answers "No"
//   script.OpenFiles = {{"/tmp/a", "/tmp/b"}};
//   ... drive the window ...
//   QCOMPARE(script.Boxes.Shown.size(), 1u);
//   QCOMPARE(script.Boxes.Shown[0].Caption, "確認");
//
// An empty queue answers with the box's first button (OK or Yes) and with
// Cancel for the file dialogs (no file, no folder). Everything runs on the
// window thread. The destructor puts the real dialogs back.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "Dialogs.h"

namespace tavrin::test {

struct TShownBox {
  QString Text;
  QString Caption;
  unsigned Flags = 0;
  int Answer = 0;  // what the script answered
};

enum class TFileDialogKind { Open, Save, Folder };

struct TShownFileDialog {
  TFileDialogKind Kind;
  TFileDialogOptions Options;  // for the folder browser only Options.Title is set
};

class TDialogScript {
public:
  TDialogScript();
  ~TDialogScript();
  TDialogScript(const TDialogScript&) = delete;
  TDialogScript& operator=(const TDialogScript&) = delete;

  struct {
    std::deque<int> Answers;  // IDOK, IDCANCEL, IDYES, IDNO, in order
    std::vector<TShownBox> Shown;
    // Runs while a box "is open", before it answers (to look at the windows).
    std::function<void(const TShownBox&)> WhileOpen;
  } Boxes;

  std::deque<QStringList> OpenFiles;  // answers of the open dialogs
  std::deque<QString> SaveFiles;      // answers of the save dialogs
  std::deque<QString> Folders;        // answers of the folder browser
  std::vector<TShownFileDialog> FileDialogs;

  // The captions and texts shown so far, one "caption: text" per box.
  QStringList BoxLog() const;
};

}  // namespace tavrin::test
