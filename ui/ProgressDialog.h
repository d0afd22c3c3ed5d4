#pragma once
// What the two progress dialogs (split and join) share: one line of text, a
// progress bar with the bytes done of the total and the time left, an Abort
// button that asks the worker to stop, and the worker's view of the dialog
// (tavrin::IProgressView). Owned by the main window, never modal, and never
// closed by the user: only the job's end handler frees it.

#include <QDialog>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "workers/WorkerPorts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrin {
class TThread;
}

class TProgressDialog : public QDialog, public tavrin::IProgressView {
  Q_OBJECT
public:
  using TClock = std::chrono::steady_clock;

  struct TTexts {
    QString Caption;      // "分割"
    QString AtStart;      // "ファイルを分割しています..."
    QString AfterAbort;   // "ファイルの分割を中断しています..."
  };

  QLabel* lblMessage = nullptr;
  QProgressBar* pbProgress = nullptr;  // bytes done of the total, in percent
  QLabel* lblBytes = nullptr;          // "1,457,664 / 3,000,000 バイト", a split's with "2 / 3 個  " before it
  QLabel* lblTimeLeft = nullptr;       // "残り約 1 分 20 秒", once it can be estimated
  QPushButton* btnAbort = nullptr;
  QWidget* FOwnerForm = nullptr;
  tavrin::TThread* FThread = nullptr;  // stopped by Abort; not owned
  // The clock of the time-left estimate; tests put in their own.
  std::function<TClock::time_point()> FNow = [] { return TClock::now(); };
  // A split's piece size: the bytes line then starts with the piece in hand
  // of all of them, "2 / 3 個". 0 for a join.
  std::int64_t FPieceSize = 0;

  // IProgressView, on the window thread.
  void SetMessage(const std::string& text) override;
  // Only the bar's value and the two texts change: no layout, no new widget.
  void SetProgress(std::int64_t done, std::int64_t total) override;
  void HideView() override;
  void ShowView() override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  // "残り約 45 秒", "残り約 1 分 20 秒", "残り約 2 時間 5 分": `seconds` rounded
  // up to a whole second.
  static QString TimeLeftText(double seconds);

public slots:
  void btnAbortClick();

protected:
  TProgressDialog(QWidget* ownerForm, const TTexts& texts);
  void closeEvent(QCloseEvent* event) override;  // FormClose: refuses every close
  void reject() override;                        // Esc presses Abort
  void showEvent(QShowEvent* event) override;

private:
  // The time the work has run since the first update, without the time the
  // dialog was hidden behind a question.
  TClock::duration Elapsed(TClock::time_point now) const;

  TTexts FTexts;
  bool FPlaced = false;
  // The first update: the rate of the estimate counts from here.
  std::optional<TClock::time_point> FStart;
  std::int64_t FStartDone = 0;
  TClock::duration FHidden{};                       // hidden time so far
  std::optional<TClock::time_point> FHiddenSince;   // while hidden
};
