#pragma once
// The window tests' one kit for dialogs.
//
// TDialogScript: while it lives, every message box, open/save dialog and
// folder browser that the program shows through ui/Dialogs.h is answered from
// its queues instead of being shown, and recorded.
//
//   TDialogScript script;                  // installs itself
//   script.Boxes.Answers = {tavrin::IDNO}; // the next box answers "No"
//   script.OpenFiles = {{"/tmp/a", "/tmp/b"}};
//   script.Folders = {"/tmp/out"};
//   ... drive the window ...
//   QCOMPARE(script.Boxes.Shown.size(), 1u);
//   QCOMPARE(script.Boxes.Shown[0].Caption, "確認");
//
// A box with no queued answer gets what Boxes.Answer says, or without it its
// first button (OK or Yes); a file dialog or folder browser with no queued
// answer is cancelled (no file, no folder). Everything runs on the window
// thread. The destructor puts the real dialogs back.
//
// ShowRealBoxes(): from then on the message boxes are the program's real
// QMessageBox, parented as the program chooses, each answered by the script
// (Boxes.Answers, then Boxes.Answer, else its first button) once Boxes.Hold
// lets it go. Boxes open inside other boxes are answered innermost first;
// each is recorded when answered, with its parent window's object name.
//
// TModalScript: answers a real modal dialog that the program shows itself
// (the custom-size dialog, a real message box): created before the action,
// it polls the event loop, so it works whenever the dialog's modal loop starts.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <functional>
#include <utility>
#include <vector>

#include "Dialogs.h"

namespace tavrin::test {

struct TShownBox {
  QString Text;
  QString Caption;
  unsigned Flags = 0;
  int Answer = 0;  // what the script answered
  QString ParentName;  // real boxes only: the object name of the box's parent window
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
    // Answers a box when the queue is empty (a rule rather than a sequence).
    std::function<int(const TShownBox&)> Answer;
    std::vector<TShownBox> Shown;
    // Runs while a box "is open", before it answers (to look at the windows).
    std::function<void(const TShownBox&)> WhileOpen;
    // Real boxes only: while it says true, the box stays open (asked again
    // every 10 ms).
    std::function<bool(const TShownBox&)> Hold;
  } Boxes;

  // Real message boxes from now on (see above); the file dialogs stay scripted.
  void ShowRealBoxes();

  std::deque<QStringList> OpenFiles;  // answers of the open dialogs
  std::deque<QString> SaveFiles;      // answers of the save dialogs
  std::deque<QString> Folders;        // answers of the folder browser
  std::vector<TShownFileDialog> FileDialogs;
  // The windows that asked for the user's attention, one entry per time.
  std::vector<QWidget*> Attention;

  // The captions and texts shown so far, one "caption: text" per box.
  QStringList BoxLog() const;
  // The file dialogs of one kind shown so far, in order.
  std::vector<TFileDialogOptions> Dialogs(TFileDialogKind kind) const;
  // The folder browser's titles so far, one per time it was shown.
  QStringList FolderTitles() const;

private:
  void Install(bool realBoxes);
  int AnswerFor(TShownBox& box);
  void AnswerRealBox();
  std::unique_ptr<QTimer> FRealBoxAnswerer;
};

// Runs `act` once on the first visible modal dialog of type TDialog (a
// QObject class), polling every 10 ms until it comes up.
template <class TDialog>
class TModalScript {
public:
  explicit TModalScript(std::function<void(TDialog&)> act) : FAct(std::move(act)) {
    FTimer.setInterval(10);
    FTimer.callOnTimeout([this] {
      auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      FTimer.stop();
      FDone = true;
      FAct(*dialog);
    });
    FTimer.start();
  }
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  // True once `act` has run.
  bool Done() const { return FDone; }

private:
  std::function<void(TDialog&)> FAct;
  QTimer FTimer;
  bool FDone = false;
};

}  // namespace tavrin::test
