#include "ProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cmath>

#include "Dialogs.h"
#include "Fonts.h"
#include "split/PiecePlan.h"
#include "sets/MyData.h"
#include "workers/Thread.h"

namespace {

// The dialog's rows, top to bottom: the message line, the bar, the bytes, the
// time left, the Abort button.
constexpr int DialogWidth = 313;
constexpr int Margin = 16;
constexpr int RowWidth = DialogWidth - 2 * Margin;
constexpr int MessageTop = 12;
constexpr int BarTop = 34;
constexpr int BarHeight = 18;
constexpr int BytesTop = 58;
constexpr int TimeLeftTop = 76;
constexpr int TextHeight = 16;
constexpr int AbortTop = 100;
constexpr int DialogHeight = AbortTop + 25 + 13;

// An estimate once the work has run this long, or done this share of its bytes.
constexpr std::chrono::seconds EstimateAfter{1};
constexpr std::int64_t EstimateAfterPercent = 5;

}  // namespace

TProgressDialog::TProgressDialog(QWidget* ownerForm, const TTexts& texts)
    : QDialog(ownerForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint),
      FOwnerForm(ownerForm),
      FTexts(texts) {
  setWindowTitle(texts.Caption);
  setFont(tavrin::WindowFont());
  setModal(false);
  setFixedSize(DialogWidth, DialogHeight);

  lblMessage = new QLabel(texts.AtStart, this);
  lblMessage->setObjectName("lblMessage");
  // One line; a longer text is cut at the dialog's edge rather than growing it.
  lblMessage->setGeometry(Margin, MessageTop, RowWidth, TextHeight);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setWordWrap(false);

  // Empty until the worker's first update; the percent is drawn in the bar.
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setAccessibleName(QStringLiteral("進行状況"));
  pbProgress->setGeometry(Margin, BarTop, RowWidth, BarHeight);
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  pbProgress->setTextVisible(true);

  // Fixed places and sizes: a new text repaints the label and moves nothing.
  lblBytes = new QLabel(this);
  lblBytes->setObjectName("lblBytes");
  lblBytes->setGeometry(Margin, BytesTop, RowWidth, TextHeight);
  lblBytes->setTextFormat(Qt::PlainText);
  lblBytes->setFixedSize(RowWidth, TextHeight);

  lblTimeLeft = new QLabel(this);
  lblTimeLeft->setObjectName("lblTimeLeft");
  lblTimeLeft->setGeometry(Margin, TimeLeftTop, RowWidth, TextHeight);
  lblTimeLeft->setTextFormat(Qt::PlainText);
  lblTimeLeft->setFixedSize(RowWidth, TextHeight);

  btnAbort = new QPushButton(QStringLiteral("中止(&A)"), this);
  btnAbort->setObjectName("btnAbort");
  btnAbort->setGeometry((DialogWidth - 75) / 2, AbortTop, 75, 25);
  btnAbort->setDefault(true);
  btnAbort->setAutoDefault(true);
  connect(btnAbort, &QPushButton::clicked, this, &TProgressDialog::btnAbortClick);
}

void TProgressDialog::btnAbortClick() {
  lblMessage->setText(FTexts.AfterAbort);
  lblMessage->setAccessibleName(FTexts.AfterAbort);
  if (FThread) FThread->Terminate();
}

void TProgressDialog::SetMessage(const std::string& text) {
  const QString message = QString::fromStdString(text);
  lblMessage->setText(message);
  lblMessage->setToolTip(message);
  lblMessage->setAccessibleName(message);
}

void TProgressDialog::HideView() {
  if (!FHiddenSince) FHiddenSince = FNow();
  hide();
}

void TProgressDialog::ShowView() {
  if (FHiddenSince) {
    FHidden += FNow() - *FHiddenSince;
    FHiddenSince.reset();
  }
  show();
  raise();
  activateWindow();
}

int TProgressDialog::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return tavrin::ShowMessageBox(QString::fromStdString(text), QString::fromStdString(caption), flags);
}

void TProgressDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void TProgressDialog::reject() { btnAbort->click(); }

void TProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FPlaced) return;
  // Centred on the screen the first time; afterwards it stays where it was.
  FPlaced = true;
  tavrin::CentreOnScreen(*this, FOwnerForm);
}

TProgressDialog::TClock::duration TProgressDialog::Elapsed(TClock::time_point now) const {
  if (!FStart) return {};
  TClock::duration hidden = FHidden;
  if (FHiddenSince) hidden += now - *FHiddenSince;
  return now - *FStart - hidden;
}

void TProgressDialog::SetProgress(std::int64_t done, std::int64_t total) {
  total = std::max<std::int64_t>(total, 0);
  done = std::clamp<std::int64_t>(done, 0, total);

  // The bar counts bytes up to 2 GiB - 1 and parts in a billion above, where
  // bytes no longer fit its int range. An empty job is complete.
  constexpr int Billion = 1000000000;
  int maximum = 1, value = 1;
  if (total > INT_MAX) {
    maximum = Billion;
    value = done == total ? Billion
                          : std::min(Billion - 1, static_cast<int>(static_cast<double>(done) /
                                                                   static_cast<double>(total) * Billion));
  } else if (total > 0) {
    maximum = static_cast<int>(total);
    value = static_cast<int>(done);
  }
  if (pbProgress->maximum() != maximum) pbProgress->setRange(0, maximum);
  pbProgress->setValue(value);

  const auto comma = [](std::int64_t n) { return QString::fromStdString(tavrin::CommaStr(n)); };
  QString bytes = comma(done) + QStringLiteral(" / ") + comma(total) + QStringLiteral(" バイト");
  if (FPieceSize > 0 && total > 0) {
    const std::int64_t pieces = tavrin::PieceCount(total, FPieceSize);
    const std::int64_t piece = std::min(done / FPieceSize + 1, pieces);
    const QString count = comma(piece) + QStringLiteral(" / ") + comma(pieces) + QStringLiteral(" 個  ");
    bytes = count + bytes;
    // Large files: the bytes in MB, so that the line fits its row.
    if (lblBytes->fontMetrics().horizontalAdvance(bytes) > lblBytes->width())
      bytes = count + comma(done >> 20) + QStringLiteral(" / ") + comma(total >> 20) + QStringLiteral(" MB");
  }
  if (lblBytes->text() != bytes) lblBytes->setText(bytes);

  // The time left from the mean rate since the first update.
  const TClock::time_point now = FNow();
  if (!FStart) {
    FStart = now;
    FStartDone = done;
  }
  QString timeLeft;
  const std::int64_t progress = done - FStartDone;
  const double seconds = std::chrono::duration<double>(Elapsed(now)).count();
  const bool longEnough = Elapsed(now) >= EstimateAfter ||
                          static_cast<double>(progress) * 100 >= static_cast<double>(total) * EstimateAfterPercent;
  if (done < total && progress > 0 && seconds > 0 && longEnough)
    timeLeft = TimeLeftText(static_cast<double>(total - done) * seconds / static_cast<double>(progress));
  if (lblTimeLeft->text() != timeLeft) lblTimeLeft->setText(timeLeft);
}

QString TProgressDialog::TimeLeftText(double seconds) {
  // At least one second; no more than a few thousand years.
  const double rounded = std::ceil(seconds);
  const std::int64_t whole = !(rounded >= 1)     ? 1
                             : !(rounded <= 1e11) ? std::int64_t{100000000000}
                                                  : static_cast<std::int64_t>(rounded);
  if (whole < 60) return QStringLiteral("残り約 %1 秒").arg(whole);
  if (whole < 3600) {
    const std::int64_t minutes = whole / 60, rest = whole % 60;
    return rest == 0 ? QStringLiteral("残り約 %1 分").arg(minutes)
                     : QStringLiteral("残り約 %1 分 %2 秒").arg(minutes).arg(rest);
  }
  const std::int64_t hours = whole / 3600, minutes = whole % 3600 / 60;
  return minutes == 0 ? QStringLiteral("残り約 %1 時間").arg(hours)
                      : QStringLiteral("残り約 %1 時間 %2 分").arg(hours).arg(minutes);
}
