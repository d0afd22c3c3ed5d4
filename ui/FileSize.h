#pragma once
// The custom piece-size dialog: a number from 1 to 32767 and a unit
// (bytes, KB, MB). It has no logic of its own; the split page reads
// upCutSize and cmbRank after OK.

#include <QDialog>
#include <QSpinBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

// The number field: 1..32767 with "," between groups of three digits whatever
// the locale; Up and Down step it. Text that is no whole number in range
// leaves the last valid number.
class TCutSizeBox : public QSpinBox {
  Q_OBJECT
public:
  explicit TCutSizeBox(QWidget* parent = nullptr);
  QLineEdit* Edit() const { return lineEdit(); }

protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;
};

class TdlgFileSize : public QDialog {
  Q_OBJECT
public:
  explicit TdlgFileSize(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TCutSizeBox* upCutSize = nullptr;  // the number and its up-down
  QLineEdit* edtCutSize = nullptr;   // the text field inside upCutSize
  QComboBox* cmbRank = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tavrin
