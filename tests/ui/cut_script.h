#pragma once
// Scripted answers for the split page's tests: every message box, file dialog
// and folder browser that the window shows is recorded and answered here.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "WorkerPorts.h"

struct TShownBox {
  QString Text;
  QString Caption;
  unsigned Flags = 0;
};

class TCutScript {
public:
  std::vector<TShownBox> Boxes;
  // Answer of a box; the default says Yes to questions and OK to the rest.
  std::function<int(const TShownBox&)> Answer;

  QStringList OpenResult;  // what the open dialog returns (empty = Cancel)
  std::vector<tavrin::TFileDialogOptions> OpenDialogs;
  QString SaveResult;      // what the save dialog returns (empty = Cancel)
  std::vector<tavrin::TFileDialogOptions> SaveDialogs;
  QString FolderResult;    // what the folder browser returns (empty = Cancel)
  QStringList FolderTitles;

  TCutScript() {
    tavrin::TDialogHooks hooks;
    hooks.MessageBox = [this](const QString& text, const QString& caption, unsigned flags) {
      Boxes.push_back({text, caption, flags});
      if (Answer) return Answer(Boxes.back());
      return (flags & 0x0Fu) == tavrin::MB_YESNO ? int(tavrin::IDYES) : int(tavrin::IDOK);
    };
    hooks.OpenDialog = [this](const tavrin::TFileDialogOptions& dialog) {
      OpenDialogs.push_back(dialog);
      return OpenResult;
    };
    hooks.SaveDialog = [this](const tavrin::TFileDialogOptions& dialog) {
      SaveDialogs.push_back(dialog);
      return SaveResult;
    };
    hooks.FolderBrowser = [this](const QString& title) {
      FolderTitles << title;
      return FolderResult;
    };
    tavrin::SetDialogHooks(hooks);
  }
  ~TCutScript() { tavrin::SetDialogHooks({}); }
  TCutScript(const TCutScript&) = delete;
  TCutScript& operator=(const TCutScript&) = delete;

  QString BoxTexts() const {
    QStringList texts;
    for (const TShownBox& box : Boxes) texts << box.Caption + ": " + box.Text;
    return texts.join(" / ");
  }
};

inline std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Writes `size` bytes of a repeating but position-dependent pattern.
inline bool WriteSample(const QString& path, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == size && file.flush();
}
