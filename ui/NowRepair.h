#pragma once
// The progress dialog of the repair that verify offers: its own caption and
// words (修復), since it rewrites pieces on disk, which a join never does.

#include "ProgressDialog.h"

class TdlgNowRepair final : public TProgressDialog {
  Q_OBJECT
public:
  explicit TdlgNowRepair(QWidget* ownerForm);
};

// The dialog of the repair that runs, or null between repairs.
extern TdlgNowRepair* dlgNowRepair;
