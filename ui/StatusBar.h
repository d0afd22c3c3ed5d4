#pragma once
// The main window's status bar: three panels side by side and a size grip.
// Panel 1 draws its own text; panels 0 and 2 are painted by the owner through
// OnDrawPanel, each time they are painted. The text of a framed panel (1 and
// 2) keeps a margin of TextMargin pixels inside the frame on both sides. Every panel is a child widget of its
// own, so that screen readers can read each one (accessible name and
// description).

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QPainter;
class QSizeGrip;

namespace tavrin {

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int PanelCount = 3;
  static constexpr int BarHeight = 19;
  static constexpr int TextMargin = 3;  // between a panel's frame and its text

  explicit TStatusBar(QWidget* parent = nullptr);

  // Widths: each panel's right edge is the sum of its width and those before
  // it; the last panel reaches to the bar's right end whatever its width. A
  // panel that draws its own text is laid out wider than its width when the
  // text and its margins need more (the desktop's fonts differ in width).
  void SetPanelWidth(int panel, int width);
  int PanelWidth(int panel) const;
  // Where a panel's text goes, in the panel's own coordinates: inside the
  // frame, less the margins. OnDrawPanel gets this rectangle for panel 2 and
  // the whole inside for panel 0 (a picture).
  QRect TextRect(int panel) const;
  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;
  QWidget* Panel(int panel) const { return FPanels[static_cast<std::size_t>(panel)]; }

  // Painter (bar's font, button-face brush), panel index, rectangle in the
  // panel's own coordinates.
  std::function<void(QPainter& canvas, int panel, const QRect& rect)> OnDrawPanel;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TStatusPanel;
  void LayoutPanels();

  std::array<QWidget*, PanelCount> FPanels{};
  std::array<int, PanelCount> FWidths{32, 80, 50};
  std::array<QString, PanelCount> FTexts;
  QSizeGrip* FGrip = nullptr;
};

}  // namespace tavrin
