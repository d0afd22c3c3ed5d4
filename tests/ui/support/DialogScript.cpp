#include "DialogScript.h"

#include "WorkerPorts.h"

namespace tavrin::test {
namespace {

int FirstButton(unsigned flags) { return (flags & 0x0Fu) == MB_YESNO ? IDYES : IDOK; }

template <typename T>
T Take(std::deque<T>& queue, T empty) {
  if (queue.empty()) return empty;
  T front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace

TDialogScript::TDialogScript() {
  TDialogHooks hooks;
  hooks.MessageBox = [this](const QString& text, const QString& caption, unsigned flags) {
    TShownBox box{text, caption, flags, 0};
    if (!Boxes.Answers.empty())
      box.Answer = Take(Boxes.Answers, 0);
    else
      box.Answer = Boxes.Answer ? Boxes.Answer(box) : FirstButton(flags);
    if (Boxes.WhileOpen) Boxes.WhileOpen(box);
    Boxes.Shown.push_back(box);
    return box.Answer;
  };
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
  SetDialogHooks(hooks);
}

TDialogScript::~TDialogScript() { SetDialogHooks({}); }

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
