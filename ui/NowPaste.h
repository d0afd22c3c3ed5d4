#pragma once
// The join's progress dialog.

#include "ProgressDialog.h"

class TdlgNowPaste final : public TProgressDialog {
  Q_OBJECT
public:
  explicit TdlgNowPaste(QWidget* ownerForm);
};

// The dialog of the join that runs, or null between joins.
extern TdlgNowPaste* dlgNowPaste;
