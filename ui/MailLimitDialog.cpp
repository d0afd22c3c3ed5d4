/*
 * Edits a size limit in bytes as a spin-box number and a decimal unit. The constructor picks the
 * largest unit that divides the given limit exactly while keeping the number within the spin box's
 * maximum, and Limit multiplies the number back. UnitFactors is indexed by the combo box's item
 * order, so the two must stay in step.
 */
#include "MailLimitDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavrin {

namespace {
constexpr std::int64_t UnitFactors[] = {1000, 1000000, 1000000000};
constexpr std::int64_t DefaultLimit = 25000000;  // what most mail services take
}  // namespace

TdlgMailLimit::TdlgMailLimit(std::int64_t limit, QWidget* parent) : QDialog(parent) {
  setObjectName("dlgMailLimit");
  setWindowTitle(QString::fromUtf8("メール添付用"));
  auto* layout = new QVBoxLayout(this);
  lblMail = new QLabel(QString::fromUtf8("メールサーバーの添付ファイルの上限を指定してください。\n"
                                         "分割したファイルは、エンコードしてもこの上限に収まるサイズになります。"),
                       this);
  layout->addWidget(lblMail);
  auto* row = new QHBoxLayout;
  upMailLimit = new QSpinBox(this);
  upMailLimit->setObjectName("upMailLimit");
  upMailLimit->setRange(1, 999999);
  cmbMailUnit = new QComboBox(this);
  cmbMailUnit->setObjectName("cmbMailUnit");
  cmbMailUnit->addItems({"KB", "MB", "GB"});
  row->addWidget(upMailLimit);
  row->addWidget(cmbMailUnit);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Zero or negative limits show the default instead.
  if (limit <= 0) limit = DefaultLimit;
  int unit = 0;
  // Tries GB, then MB, then KB. With 25,000,000, GB doesn't divide it, MB gives 25, so 25 MB is
  // shown. When no unit qualifies, unit stays 0 (KB).
  for (int i = 2; i >= 0; --i) {
    if (limit % UnitFactors[i] == 0 && limit / UnitFactors[i] <= upMailLimit->maximum()) {
      unit = i;
      break;
    }
  }
  cmbMailUnit->setCurrentIndex(unit);
  // The min caps the number at the spin box maximum, so the int cast can't overflow.
  upMailLimit->setValue(static_cast<int>(std::min<std::int64_t>(limit / UnitFactors[unit], upMailLimit->maximum())));
}

std::int64_t TdlgMailLimit::Limit() const {
  // The int value is multiplied as int64; at most 999,999 × 1,000,000,000, which fits.
  return upMailLimit->value() * UnitFactors[cmbMailUnit->currentIndex()];
}

}  // namespace tavrin
