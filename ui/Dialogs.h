#pragma once
// Every message box, file dialog and folder browser of the program goes
// through these functions, so that tests can replace them with scripted
// answers (SetDialogHooks) and record what the program asked.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tavrin {

// The window every box and dialog belongs to (the main window registers
// itself when it is made, and nullptr when it goes); none: a box stands alone.
void SetDialogParent(QWidget* window);
QWidget* DialogParentWindow();

// Shows an application-modal box; flags are the TBoxFlags of WorkerPorts.h
// (buttons | icon). Returns the TButton that closed it (IDOK, IDCANCEL, IDYES, IDNO).
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);
// The error box: `text` under the caption "エラー", with the error icon and OK.
void ShowError(const QString& text);

// Asks for the user's attention to `window` (its task bar entry flashes)
// unless it or a window it owns is the active one: a job that ends behind
// other windows says so.
void AskForAttention(QWidget* window);

// Moves the window `w` so that its frame is centred on the free area of the
// screen `owner` is on, or of the primary screen without an owner.
void CentreOnScreen(QWidget& w, const QWidget* owner);

struct TFileDialogOptions {
  QString Title;          // empty = the dialog's default title
  QString Filter;         // "すべてのファイル(*.*)|*.*" form: text|pattern pairs
  QString DefaultExt;     // "bat" or empty
  QString InitialDir;     // starting folder, may be empty
  QString FileName;       // proposed name, may be empty
  bool MultiSelect = false;
  bool OverwritePrompt = false;  // save dialogs
};

// Return the chosen paths (empty on Cancel).
QStringList ShowOpenDialog(const TFileDialogOptions& options);
QString ShowSaveDialog(const TFileDialogOptions& options);
// The folder browser (folders only); empty on Cancel.
QString BrowseForFolder(const QString& title);

// Replacements for tests; a null function restores the real dialog.
struct TDialogHooks {
  std::function<int(const QString& text, const QString& caption, unsigned flags)> MessageBox;
  std::function<QStringList(const TFileDialogOptions&)> OpenDialog;
  std::function<QString(const TFileDialogOptions&)> SaveDialog;
  std::function<QString(const QString& title)> FolderBrowser;
  std::function<void(QWidget* window)> Attention;  // called when the real alert would be
};
void SetDialogHooks(const TDialogHooks& hooks);

}  // namespace tavrin
