/*
 * Builds the join's progress dialog from three texts: its title, the working message and the
 * stopping message.
 */
#include "NowPaste.h"

TdlgNowPaste* dlgNowPaste = nullptr;

TdlgNowPaste::TdlgNowPaste(QWidget* ownerForm)
    : TProgressDialog(ownerForm, {QStringLiteral("結合"), QStringLiteral("ファイルを結合しています..."),
                                  QStringLiteral("ファイルの結合を中断しています...")}) {
  setObjectName("dlgNowPaste");
}
