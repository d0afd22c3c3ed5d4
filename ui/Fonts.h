#pragma once
// The program's two type faces. It asks for them by their Japanese names;
// where those faces are not installed, QFont substitutes metric-compatible
// faces (IPA, then Noto Sans CJK JP), registered once at start-up.

#include <QFont>

namespace tavrin {

// Registers the substitutes; call once after the application object exists.
void InstallFontSubstitutes();

// "ＭＳ Ｐゴシック", 12 pixels: every window and control but the status bar.
QFont WindowFont();
// "ＭＳ ゴシック", 12 pixels, fixed pitch: the About box's text field.
QFont FixedFont();
// "MS UI Gothic", 12 pixels: the status bar's own face; where it is missing, a
// narrow Japanese face, then the desktop's font.
QFont StatusBarFont();

}  // namespace tavrin
