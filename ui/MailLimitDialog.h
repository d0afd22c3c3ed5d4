#pragma once
// The mail limit dialog of "メール添付用(&M)...": the mail server's
// attachment limit as a number and a decimal unit (KB, MB, GB; 25 MB =
// 25,000,000 bytes). The split page reads Limit() after OK.

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tavrin {

class TdlgMailLimit : public QDialog {
  Q_OBJECT
public:
  // Shows `limit` (bytes) in its largest whole unit; 25 MB when it is 0.
  explicit TdlgMailLimit(std::int64_t limit, QWidget* parent = nullptr);

  // The limit in bytes: the number times 1,000, 1,000,000 or 1,000,000,000.
  std::int64_t Limit() const;

  QLabel* lblMail = nullptr;
  QSpinBox* upMailLimit = nullptr;
  QComboBox* cmbMailUnit = nullptr;  // "KB", "MB", "GB"
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

}  // namespace tavrin
