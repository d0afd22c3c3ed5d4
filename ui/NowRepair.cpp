/*
 * Builds the repair's progress dialog from three texts: its title, the working message and the
 * stopping message.
 */
#include "NowRepair.h"

TdlgNowRepair* dlgNowRepair = nullptr;

TdlgNowRepair::TdlgNowRepair(QWidget* ownerForm)
    : TProgressDialog(ownerForm, {QStringLiteral("修復"), QStringLiteral("ファイルを修復しています..."),
                                  QStringLiteral("ファイルの修復を中断しています...")}) {
  setObjectName("dlgNowRepair");
}
