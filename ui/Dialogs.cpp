#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "workers/WorkerPorts.h"

namespace tavrin {
namespace {

TDialogHooks& Hooks() {
  static TDialogHooks hooks;
  return hooks;
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0u) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// "text|pattern|text|pattern" -> Qt's "text (pattern);;text (pattern)". Qt
// takes the patterns from the last parentheses, and the dialogs hide them
// (HideNameFilterDetails), so that the list shows each text exactly as it is
// written: "すべてのファイル(*.*)", "バッチファイル(*.bat)". "*.*" means every
// file here, also names without a dot: Qt's "*".
QString QtFilter(const QString& filter, QString* firstFilter) {
  const QStringList parts = filter.split('|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1].trimmed();
    pattern.replace(';', ' ');
    if (pattern == "*.*") pattern = "*";
    entries << QString("%1 (%2)").arg(parts[i], pattern);
  }
  if (firstFilter && !entries.isEmpty()) *firstFilter = entries.front();
  return entries.join(";;");
}

// The filter list of a file dialog: the texts as written, the patterns behind them.
void SetFilter(QFileDialog& dialog, const QString& filter) {
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);  // before the filters: it decides their texts
  QString first;
  dialog.setNameFilter(QtFilter(filter, &first));
  dialog.selectNameFilter(first);
}

// Every box and dialog belongs to the main window, shown or not: never to a
// progress dialog or another window that can be freed while the box is open
// (the box would go with it, under the feet of its own modal loop). Before
// the main window exists and after it is gone, a box stands alone.
QPointer<QWidget>& RegisteredParent() {
  static QPointer<QWidget> parent;
  return parent;
}
QWidget* DialogParent() { return RegisteredParent().data(); }

}  // namespace

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
  if (Hooks().MessageBox) return Hooks().MessageBox(text, caption, flags);

  QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, DialogParent());
  // Modal for the whole program: every window of it waits for the answer.
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  QAbstractButton* yesToAll = nullptr;
  if ((flags & 0x0Fu) == MB_YESNO || (flags & 0x0Fu) == MB_YESALLNO) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // "すべて上書き" between Yes and No.
    if ((flags & 0x0Fu) == MB_YESALLNO)
      yesToAll = box.addButton(QStringLiteral("すべて上書き(&A)"), QMessageBox::YesRole);
    box.setDefaultButton((flags & MB_DEFBUTTON2) != 0 ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else if ((flags & 0x0Fu) == MB_OKCANCEL) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  // Remember the window that was active, and give it back afterwards.
  // That window may be a progress dialog whose job ends while the box is open.
  const QPointer<QWidget> before = QApplication::activeWindow();
  box.exec();
  if (before && before->isVisible()) before->activateWindow();
  if (yesToAll != nullptr && box.clickedButton() == yesToAll) return IDYESTOALL;
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Ok: return IDOK;
    default:
      if ((flags & 0x0Fu) == MB_OKCANCEL) return IDCANCEL;
      return (flags & 0x0Fu) == MB_YESNO || (flags & 0x0Fu) == MB_YESALLNO ? IDNO : IDOK;
  }
}

void ShowError(const QString& text) {
  ShowMessageBox(text, QStringLiteral("エラー"), MB_ICONERROR | MB_OK);
}

void AskForAttention(QWidget* window) {
  if (window == nullptr) return;
  // The window itself or one it owns (a progress dialog, a box) is in front.
  for (const QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget())
    if (active == window) return;
  if (Hooks().Attention) {
    Hooks().Attention(window);
    return;
  }
  QApplication::alert(window);  // until the user comes back to it
}

void CentreOnScreen(QWidget& w, const QWidget* owner) {
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = w.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w.move(frame.topLeft());
}

QStringList ShowOpenDialog(const TFileDialogOptions& options) {
  if (Hooks().OpenDialog) return Hooks().OpenDialog(options);
  QFileDialog dialog(DialogParent(), options.Title, options.InitialDir);
  SetFilter(dialog, options.Filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Chosen files must exist; several at once when asked.
  dialog.setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!options.FileName.isEmpty()) dialog.selectFile(options.FileName);
  if (!options.DefaultExt.isEmpty()) dialog.setDefaultSuffix(options.DefaultExt);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString ShowSaveDialog(const TFileDialogOptions& options) {
  if (Hooks().SaveDialog) return Hooks().SaveDialog(options);
  QFileDialog dialog(DialogParent(), options.Title, options.InitialDir);
  SetFilter(dialog, options.Filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
  if (!options.DefaultExt.isEmpty()) dialog.setDefaultSuffix(options.DefaultExt);
  if (!options.FileName.isEmpty()) dialog.selectFile(options.FileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

QString BrowseForFolder(const QString& title) {
  if (Hooks().FolderBrowser) return Hooks().FolderBrowser(title);
  // The user's home folder: the process's own folder (where it was started
  // from, often / for a desktop entry) means nothing to the user.
  return QFileDialog::getExistingDirectory(DialogParent(), title, QDir::homePath(),
                                           QFileDialog::ShowDirsOnly);
}

void SetDialogHooks(const TDialogHooks& hooks) { Hooks() = hooks; }

void SetDialogParent(QWidget* window) { RegisteredParent() = window; }

QWidget* DialogParentWindow() { return DialogParent(); }

}  // namespace tavrin
