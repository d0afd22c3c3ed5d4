/*
 * Answers the program's dialogs in window tests: Install hands hooks to SetDialogHooks that record
 * each message box, file dialog, folder browser and attention request and reply from the script's
 * queues. Scripted boxes reach AnswerFor through the MessageBox hook. After ShowRealBoxes that
 * hook is left out, so a 10 ms timer finds the real box, rebuilds its flags, answers through the
 * same AnswerFor and clicks the button.
 */
#include "DialogScript.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "workers/WorkerPorts.h"

namespace tavrin::test {
namespace {

// The low four bits choose the button set; only the yes/no sets default to IDYES. For example,
// MB_OKCANCEL | MB_ICONWARNING gives IDOK.
int FirstButton(unsigned flags) {
  return (flags & 0x0Fu) == MB_YESNO || (flags & 0x0Fu) == MB_YESALLNO ? IDYES : IDOK;
}

template <typename T>
T Take(std::deque<T>& queue, T empty) {
  // An empty queue yields the caller's fallback, which the file dialogs use as their cancel
  // answer.
  if (queue.empty()) return empty;
  T front = std::move(queue.front());
  queue.pop_front();
  return front;
}

// The flags a real box was made with, read back from its icon and buttons.
unsigned FlagsOf(const QMessageBox& box) {
  unsigned flags = MB_OK;
  // Three buttons including Yes is taken as the yes/all/no set. A box with neither Yes nor Cancel
  // counts as plain MB_OK.
  if (box.button(QMessageBox::Yes)) flags = box.buttons().size() == 3 ? MB_YESALLNO : MB_YESNO;
  else if (box.button(QMessageBox::Cancel)) flags = MB_OKCANCEL;
  switch (box.icon()) {
    case QMessageBox::Critical: return flags | MB_ICONERROR;
    case QMessageBox::Question: return flags | MB_ICONQUESTION;
    case QMessageBox::Warning: return flags | MB_ICONWARNING;
    case QMessageBox::Information: return flags | MB_ICONINFORMATION;
    default: return flags;
  }
}

QMessageBox::StandardButton ButtonOf(int answer) {
  switch (answer) {
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDCANCEL: return QMessageBox::Cancel;
    // IDOK, IDYESTOALL and any unknown answer map to Ok; AnswerRealBox looks up yes-to-all
    // separately.
    default: return QMessageBox::Ok;
  }
}

}  // namespace

TDialogScript::TDialogScript() { Install(false); }

// The order is the queued answer, then the Answer rule, then the first button. WhileOpen sees the
// chosen answer, and the box is recorded only after that.
int TDialogScript::AnswerFor(TShownBox& box) {
  if (!Boxes.Answers.empty())
    box.Answer = Take(Boxes.Answers, 0);
  else
    box.Answer = Boxes.Answer ? Boxes.Answer(box) : FirstButton(box.Flags);
  if (Boxes.WhileOpen) Boxes.WhileOpen(box);
  Boxes.Shown.push_back(box);
  return box.Answer;
}

void TDialogScript::ShowRealBoxes() {
  // Installing without the MessageBox hook lets the program show its real boxes while file dialogs
  // stay scripted.
  Install(true);
  FRealBoxAnswerer = std::make_unique<QTimer>();
  FRealBoxAnswerer->setInterval(10);
  FRealBoxAnswerer->callOnTimeout([this] { AnswerRealBox(); });
  FRealBoxAnswerer->start();
}

void TDialogScript::AnswerRealBox() {
  // Only the innermost modal box can return; an outer one waits for it.
  auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (shown == nullptr || !shown->isVisible()) return;
  TShownBox box{shown->text(), shown->windowTitle(), FlagsOf(*shown), 0,
                shown->parentWidget() ? shown->parentWidget()->objectName() : QString()};
  // A held box is neither answered nor recorded, and the next tick asks again.
  if (Boxes.Hold && Boxes.Hold(box)) return;
  const int answer = AnswerFor(box);
  QAbstractButton* button = shown->button(ButtonOf(answer));
  // Yes-to-all has no standard button, so it is found by its label text.
  if (answer == IDYESTOALL)
    for (QAbstractButton* other : shown->buttons())
      if (other->text() == QStringLiteral("すべて上書き(&A)")) button = other;
  // If the answer has no matching button, the box's first button is clicked instead.
  if (button == nullptr) button = shown->buttons().value(0);
  button->click();
}

void TDialogScript::Install(bool realBoxes) {
  TDialogHooks hooks;
  if (!realBoxes) {
    hooks.MessageBox = [this](const QString& text, const QString& caption, unsigned flags) {
      TShownBox box{text, caption, flags, 0, QString()};
      return AnswerFor(box);
    };
  }
  hooks.OpenDialog = [this](const TFileDialogOptions& options) {
    FileDialogs.push_back({TFileDialogKind::Open, options});
    return Take(OpenFiles, QStringList());
  };
  hooks.SaveDialog = [this](const TFileDialogOptions& options) {
    FileDialogs.push_back({TFileDialogKind::Save, options});
    return Take(SaveFiles, QString());
  };
  hooks.FolderBrowser = [this](const QString& title) {
    TFileDialogOptions options;
    options.Title = title;
    FileDialogs.push_back({TFileDialogKind::Folder, options});
    return Take(Folders, QString());
  };
  hooks.Attention = [this](QWidget* window) { Attention.push_back(window); };
  SetDialogHooks(hooks);
}

TDialogScript::~TDialogScript() {
  // The timer goes first so that no tick can call AnswerRealBox on an object that is being
  // destroyed.
  FRealBoxAnswerer.reset();
  SetDialogHooks({});
}

QStringList TDialogScript::BoxLog() const {
  QStringList log;
  for (const TShownBox& box : Boxes.Shown) log << box.Caption + ": " + box.Text;
  return log;
}

std::vector<TFileDialogOptions> TDialogScript::Dialogs(TFileDialogKind kind) const {
  std::vector<TFileDialogOptions> shown;
  for (const TShownFileDialog& dialog : FileDialogs)
    if (dialog.Kind == kind) shown.push_back(dialog.Options);
  return shown;
}

QStringList TDialogScript::FolderTitles() const {
  QStringList titles;
  for (const TFileDialogOptions& options : Dialogs(TFileDialogKind::Folder)) titles << options.Title;
  return titles;
}

}  // namespace tavrin::test
