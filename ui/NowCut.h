#pragma once
// The split's progress dialog.

#include "ProgressDialog.h"

class TdlgNowCut final : public TProgressDialog {
  Q_OBJECT
public:
  explicit TdlgNowCut(QWidget* ownerForm);
};

// The dialog of the split that runs, or null between splits.
extern TdlgNowCut* dlgNowCut;
