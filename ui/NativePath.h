#pragma once
// Paths and names travel through the core as native byte strings; the
// windows show and take them as QString. Bytes that arrive as bytes (drops,
// the command line) stay bytes up to the workers; only what is shown is
// decoded. A name that arrives already decoded (the Qt file dialogs) is used
// only when its bytes can be recovered from it exactly.

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QUrl;

namespace tavrin {

// What is shown of a native name: bytes that are no UTF-8 show as U+FFFD.
inline QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
// The bytes of a name typed or edited by the user (never of a file found on
// disk: use NativeFromShown for those).
inline std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The path of a local file URL as bytes: the percent-encoding is undone on
// the bytes themselves, so a name that is no UTF-8 ("bad%FF.bin") keeps them.
// A URL with a host other than "localhost" gives "//host/path". Empty for a
// URL that names no local file.
std::string NativeFromUrl(const QUrl& url);

// True, with `native` set, when `shown` (a name a file dialog decoded) gives
// back its own bytes: it holds no U+FFFD (the mark of bytes that were no
// UTF-8) and encoding and decoding it again gives the same text. False for a
// name whose bytes are lost; it must then be refused, never replaced by the
// file whose name its decoded text happens to be.
bool NativeFromShown(const QString& shown, std::string& native);

// The file dialogs' answers as native paths, in their order. Names whose
// bytes are lost are left out, and one error box names them
// (UnusableNameText) before this returns.
std::vector<std::string> TakeChosenPaths(const QStringList& chosen);
// The same for one name: false (after the error box) when it is refused.
bool TakeChosenPath(const QString& chosen, std::string& native);

// The error box's text for refused names, one sentence each.
QString UnusableNameText(const QStringList& names);

}  // namespace tavrin
