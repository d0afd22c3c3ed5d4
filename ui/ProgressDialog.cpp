#include "ProgressDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Dialogs.h"
#include "Fonts.h"
#include "Thread.h"

TProgressDialog::TProgressDialog(QWidget* ownerForm, const TTexts& texts)
    : QDialog(ownerForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint),
      FOwnerForm(ownerForm),
      FTexts(texts) {
  setWindowTitle(texts.Caption);
  setFont(tavrin::WindowFont());
  setModal(false);
  setFixedSize(313, 74);

  lblMessage = new QLabel(texts.AtStart, this);
  lblMessage->setObjectName("lblMessage");
  // One line; a longer text is cut at the dialog's edge rather than growing it.
  lblMessage->setGeometry(16, 12, 313 - 2 * 16, 16);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setWordWrap(false);

  btnAbort = new QPushButton(QStringLiteral("中止(&A)"), this);
  btnAbort->setObjectName("btnAbort");
  btnAbort->setGeometry(119, 36, 75, 25);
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

void TProgressDialog::HideView() { hide(); }

void TProgressDialog::ShowView() {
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
  QScreen* screen = FOwnerForm ? FOwnerForm->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TProgressDialog::SetProgress(std::int64_t, std::int64_t) {
  // The dialog shows the message line only, so far.
}
