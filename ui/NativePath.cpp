#include "NativePath.h"

#include <QUrl>

#include "Dialogs.h"

namespace tavrin {

namespace {

// More refused names than this in one box are counted, not listed.
constexpr qsizetype MaxListedNames = 10;

}  // namespace

std::string NativeFromUrl(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // Fully encoded, the path is ASCII: every byte that is no plain character,
  // UTF-8 or not, is still a %XX of its own.
  QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  const QString host = url.host(QUrl::FullyEncoded);
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    bytes.prepend("//" + host.toLatin1());
  return bytes.toStdString();
}

bool NativeFromShown(const QString& shown, std::string& native) {
  if (shown.contains(QChar::ReplacementCharacter)) return false;
  const QByteArray bytes = QFile::encodeName(shown);
  if (QFile::decodeName(bytes) != shown) return false;
  native = bytes.toStdString();
  return true;
}

QString UnusableNameText(const QStringList& names) {
  QStringList lines;
  for (qsizetype i = 0; i < names.size() && i < MaxListedNames; ++i)
    lines << QStringLiteral("ファイル名「%1」は文字コードを正しく読み取れないため使用できません。").arg(names[i]);
  if (names.size() > MaxListedNames)
    lines << QStringLiteral("ほか %1 個のファイル名も使用できません。").arg(names.size() - MaxListedNames);
  return lines.join(QStringLiteral("\r\n"));
}

std::vector<std::string> TakeChosenPaths(const QStringList& chosen) {
  std::vector<std::string> paths;
  QStringList refused;
  for (const QString& name : chosen) {
    std::string native;
    if (NativeFromShown(name, native))
      paths.push_back(std::move(native));
    else
      refused << name;
  }
  if (!refused.isEmpty()) ShowError(UnusableNameText(refused));
  return paths;
}

bool TakeChosenPath(const QString& chosen, std::string& native) {
  std::vector<std::string> paths = TakeChosenPaths({chosen});
  if (paths.empty()) return false;
  native = std::move(paths.front());
  return true;
}

}  // namespace tavrin
