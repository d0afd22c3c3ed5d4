#pragma once
// What the two progress dialogs (split and join) share: one line of text, an
// Abort button that asks the worker to stop, and the worker's view of the
// dialog (tavrin::IProgressView). Owned by the main window, never modal, and
// never closed by the user: only the job's end handler frees it.

#include <QDialog>
#include <QString>

#include "WorkerPorts.h"

class QLabel;
class QPushButton;

namespace tavrin {
class TThread;
}

class TProgressDialog : public QDialog, public tavrin::IProgressView {
  Q_OBJECT
public:
  struct TTexts {
    QString Caption;      // "分割"
    QString AtStart;      // "ファイルを分割しています..."
    QString AfterAbort;   // "ファイルの分割を中断しています..."
  };

  QLabel* lblMessage = nullptr;
  QPushButton* btnAbort = nullptr;
  QWidget* FOwnerForm = nullptr;
  tavrin::TThread* FThread = nullptr;  // stopped by Abort; not owned

  // IProgressView, on the window thread.
  void SetMessage(const std::string& text) override;
  void SetProgress(std::int64_t done, std::int64_t total) override;
  void HideView() override;
  void ShowView() override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

public slots:
  void btnAbortClick();

protected:
  TProgressDialog(QWidget* ownerForm, const TTexts& texts);
  void closeEvent(QCloseEvent* event) override;  // FormClose: refuses every close
  void reject() override;                        // Esc presses Abort
  void showEvent(QShowEvent* event) override;

private:
  TTexts FTexts;
  bool FPlaced = false;
};
