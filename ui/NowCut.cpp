/*
 * Builds the split's progress dialog from three texts: its title, the working message and the
 * stopping message.
 */
#include "NowCut.h"

TdlgNowCut* dlgNowCut = nullptr;

TdlgNowCut::TdlgNowCut(QWidget* ownerForm)
    : TProgressDialog(ownerForm, {QStringLiteral("分割"), QStringLiteral("ファイルを分割しています..."),
                                  QStringLiteral("ファイルの分割を中断しています...")}) {
  setObjectName("dlgNowCut");
}
