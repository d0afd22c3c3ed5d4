/*
 * Builds the program's three 12-pixel fonts from fixed face names, and registers ordered fallback
 * lists that QFont tries when a named face is missing. InstallFontSubstitutes is meant to run once
 * at start-up, after the application object exists. Each font function returns a new QFont by
 * value.
 */
#include "Fonts.h"

#include <QApplication>
#include <QStringList>

namespace tavrin {
namespace {
const QString ProportionalFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString FixedFace = QStringLiteral("ＭＳ ゴシック");
const QString StatusBarFace = QStringLiteral("MS UI Gothic");
}  // namespace

void InstallFontSubstitutes() {
  // Without these, fontconfig maps the names to a Latin face.
  QFont::insertSubstitutions(ProportionalFace, QStringList() << QStringLiteral("MS PGothic") << QStringLiteral("IPAPGothic") << QStringLiteral("IPAGothic") << QStringLiteral("Noto Sans CJK JP"));
  // The Latin name that heads the list above gets its own list, so a font asked for by that name
  // directly also falls back.
  QFont::insertSubstitutions(QStringLiteral("MS PGothic"), QStringList() << QStringLiteral("IPAPGothic") << QStringLiteral("IPAGothic") << QStringLiteral("Noto Sans CJK JP"));
  QFont::insertSubstitutions(FixedFace, QStringList() << QStringLiteral("MS Gothic") << QStringLiteral("IPAGothic") << QStringLiteral("Noto Sans Mono CJK JP"));
  QFont::insertSubstitutions(QStringLiteral("MS Gothic"), QStringList() << QStringLiteral("IPAGothic") << QStringLiteral("Noto Sans Mono CJK JP"));
  // The last fallback is the application font's family at the time of this call, so QApplication
  // must already exist.
  QFont::insertSubstitutions(StatusBarFace, QStringList() << QStringLiteral("IPAPGothic") << QStringLiteral("Noto Sans CJK JP") << QApplication::font().family());
}

QFont WindowFont() {
  QFont font(ProportionalFace);
  font.setPixelSize(12);
  return font;
}

QFont StatusBarFont() {
  QFont font(StatusBarFace);
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}

QFont FixedFont() {
  QFont font(FixedFace);
  font.setPixelSize(12);
  // The style hint and fixed pitch steer matching toward a monospaced face when no listed
  // substitute is installed.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace tavrin
