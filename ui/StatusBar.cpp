#include "StatusBar.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionFrame>

#include "Fonts.h"

namespace tavrin {

// One panel: a lowered border (panels 1 and 2) around either its own text or
// what the bar's owner paints.
class TStatusPanel : public QWidget {
public:
  TStatusPanel(TStatusBar* bar, int index, bool lowered)
      : QWidget(bar), FBar(bar), FIndex(index), FLowered(lowered) {}

  QRect Inside() const { return FLowered ? rect().adjusted(1, 1, -1, -1) : rect(); }
  QRect TextRect() const {
    constexpr int margin = TStatusBar::TextMargin;
    return FLowered ? Inside().adjusted(margin, 0, -margin, 0) : Inside();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect inside = Inside();
    if (FLowered) {
      // A one-pixel sunken frame: shadow at top and left, light at bottom and right.
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(rect().topLeft(), rect().topRight());
      painter.drawLine(rect().topLeft(), rect().bottomLeft());
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(rect().bottomLeft(), rect().bottomRight());
      painter.drawLine(rect().topRight(), rect().bottomRight());
    }
    painter.fillRect(inside, palette().color(QPalette::Button));
    const QRect text = TextRect();
    painter.setClipRect(text);
    painter.setFont(font());
    painter.setBrush(palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    if (FIndex == 1 || !FBar->OnDrawPanel) {
      painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       FBar->FTexts[static_cast<std::size_t>(FIndex)]);
    } else {
      FBar->OnDrawPanel(painter, FIndex, text);
    }
  }

private:
  TStatusBar* FBar;
  int FIndex;
  bool FLowered;
};

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBar");
  setFixedHeight(BarHeight);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  // The bar has a font of its own, not the window's; set explicitly so that
  // the window's font does not reach the bar.
  setFont(StatusBarFont());

  static const char* const names[PanelCount] = {"ページ", "概要", "詳細"};
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new TStatusPanel(this, i, i != 0);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setAccessibleName(QString::fromUtf8(names[i]));
    FPanels[static_cast<std::size_t>(i)] = panel;
  }
  FGrip = new QSizeGrip(this);
  FGrip->setAccessibleName(QStringLiteral("サイズ変更"));
  LayoutPanels();
}

void TStatusBar::SetPanelWidth(int panel, int width) {
  FWidths[static_cast<std::size_t>(panel)] = width;
  LayoutPanels();
}

int TStatusBar::PanelWidth(int panel) const { return FWidths[static_cast<std::size_t>(panel)]; }

void TStatusBar::SetPanelText(int panel, const QString& text) {
  const auto i = static_cast<std::size_t>(panel);
  if (FTexts[i] == text) return;
  FTexts[i] = text;
  FPanels[i]->update();
  if (panel == 1) LayoutPanels();  // the text may widen it
}

QRect TStatusBar::TextRect(int panel) const {
  return static_cast<const TStatusPanel*>(FPanels[static_cast<std::size_t>(panel)])->TextRect();
}

QString TStatusBar::PanelText(int panel) const { return FTexts[static_cast<std::size_t>(panel)]; }

void TStatusBar::resizeEvent(QResizeEvent*) { LayoutPanels(); }

void TStatusBar::LayoutPanels() {
  // Panels sit 2 pixels apart; the last one runs under the size grip to the
  // right end.
  constexpr int gap = 2;
  int left = 0;
  for (int i = 0; i < PanelCount; ++i) {
    int panelWidth = FWidths[static_cast<std::size_t>(i)];
    if (i == 1) {
      // Panel 1's own text, its margins, its frame and the gap.
      const int needed = fontMetrics().horizontalAdvance(FTexts[1]) + 2 * (TextMargin + 1) + gap;
      panelWidth = std::max(panelWidth, needed);
    }
    const int right = i + 1 == PanelCount ? width() : left + panelWidth;
    FPanels[static_cast<std::size_t>(i)]->setGeometry(left, 2, std::max(0, right - left - (i + 1 == PanelCount ? 0 : gap)),
                                                      height() - 2);
    left = right;
  }
  const QSize grip = FGrip->sizeHint();
  FGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
  FGrip->raise();
}

}  // namespace tavrin
