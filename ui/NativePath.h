#pragma once
// Paths and names travel through the core as native byte strings; the
// windows show and take them as QString. These two convert between them.

#include <QFile>
#include <QString>
#include <string>

namespace tavrin {

inline QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace tavrin
