/*
 * Builds the split-size dialog: a spin box that reads and writes numbers with thousands commas, a
 * unit list, and OK and Cancel at fixed pixel positions. TCutSizeBox's validate, valueFromText and
 * textFromValue work together so the user can type commas freely while the value stays within
 * 1..MaxRankNumber. The dialog names the box's line edit edtCutSize and centres itself on the
 * screen each time it is shown.
 */
#include "FileSize.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Dialogs.h"
#include "Fonts.h"
#include "sets/MyData.h"
#include "split/PiecePlan.h"

namespace tavrin {

TCutSizeBox::TCutSizeBox(QWidget* parent) : QSpinBox(parent) {
  // validate refuses anything above MaxRankNumber as Invalid, so a larger number can't even be
  // typed.
  setRange(1, MaxRankNumber);
  setValue(1);
  setWrapping(false);
  setGroupSeparatorShown(true);
}

QString TCutSizeBox::textFromValue(int value) const {
  // The commas come from CommaStr, not the locale, so the text matches what valueFromText and
  // validate strip.
  return QString::fromStdString(CommaStr(value));
}

int TCutSizeBox::valueFromText(const QString& text) const {
  QString digits = text;
  digits.remove(QLatin1Char(','));
  bool ok = false;
  const int value = digits.toInt(&ok);
  // Text that doesn't convert leaves the current value in place.
  return ok ? value : this->value();
}

QValidator::State TCutSizeBox::validate(QString& input, int&) const {
  QString digits = input;
  digits.remove(QLatin1Char(','));
  // An empty field, or one holding only commas, is Intermediate, so the user can clear it and type
  // anew.
  if (digits.isEmpty()) return QValidator::Intermediate;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QValidator::Invalid;
  bool ok = false;
  const int value = digits.toInt(&ok);
  // toInt fails on overflow, so overlong digit strings are Invalid as well.
  if (!ok || value > maximum()) return QValidator::Invalid;
  // Example: "0" is Intermediate (below the minimum of 1), while "1,024" is Acceptable.
  return value >= minimum() ? QValidator::Acceptable : QValidator::Intermediate;
}

TdlgFileSize::TdlgFileSize(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgFileSize"));
  setWindowTitle(QStringLiteral("分割サイズ指定"));
  setFont(WindowFont());
  // A fixed dialog border: no resizing, no minimize or maximize box.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The widgets below are placed by pixel coordinates inside this fixed 280x197 area.
  setFixedSize(280, 197);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(16, 12);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setText(QStringLiteral("分割するサイズを指定してください。\n"
                                 "\n"
                                 "   参考:\n"
                                 "     1,024バイト = 1KB\n"
                                 "     1,024KB = 1MB"));
  // Sized to its text, which the substitute fonts draw a little taller.
  Label1->adjustSize();

  Label2 = new QLabel(QStringLiteral("分割サイズ(&S)"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(28, 96);
  Label2->adjustSize();

  upCutSize = new TCutSizeBox(this);
  upCutSize->setObjectName(QStringLiteral("upCutSize"));
  upCutSize->setGeometry(28, 112, 73 + 15, 20);
  edtCutSize = upCutSize->Edit();
  edtCutSize->setObjectName(QStringLiteral("edtCutSize"));
  // The &S mnemonic of Label2 moves focus into the spin box.
  Label2->setBuddy(upCutSize);

  cmbRank = new QComboBox(this);
  cmbRank->setObjectName(QStringLiteral("cmbRank"));
  cmbRank->setGeometry(120, 112, 69, 20);
  cmbRank->setEditable(false);
  // One entry per UnitNames item, and the first is selected.
  for (const char* unit : UnitNames) cmbRank->addItem(QString::fromUtf8(unit));
  cmbRank->setCurrentIndex(0);

  Label3 = new QLabel(QStringLiteral("で分割する"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(192, 116);
  Label3->adjustSize();

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(63, 156, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(143, 156, 75, 25);
  // Esc and the close box reject the dialog as well.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Tab runs from OK to Cancel, then to the size box and the unit list.
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, upCutSize);
  setTabOrder(upCutSize, cmbRank);
  OKBtn->setFocus();
}

void TdlgFileSize::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base class has shown the dialog, so the frame size is known. It centres on the
  // screen of the parent's top-level window, or on the primary screen without a parent.
  CentreOnScreen(*this, parentWidget() ? parentWidget()->window() : nullptr);
  // Focus returns to OK at each showing, not to whichever widget had it when the dialog last
  // closed.
  OKBtn->setFocus();
}

}  // namespace tavrin
