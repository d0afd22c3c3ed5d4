#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace tavrin {
namespace {

using TDraw = std::function<void(QPainter&)>;

// Draws `draw` (which paints in a size x size logical square) at the given
// device pixel ratio.
QPixmap Render(int size, qreal ratio, const TDraw& draw) {
  const int pixels = static_cast<int>(size * ratio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  draw(painter);
  return pixmap;
}

QIcon MakeIcon(int size, const TDraw& draw) {
  QIcon icon;
  icon.addPixmap(Render(size, 1.0, draw));
  icon.addPixmap(Render(size, 2.0, draw));
  return icon;
}

// The closed outline through `corners`, in order.
QPainterPath Outline(std::initializer_list<QPointF> corners) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(corners)));
  path.closeSubpath();
  return path;
}

// A sheet with a folded top-right corner inside a 16 x 16 square.
void DrawPage(QPainter& p, qreal scale) {
  p.save();
  p.scale(scale, scale);
  const QPainterPath sheet = Outline({{3.5, 1.5}, {10.0, 1.5}, {13.5, 5.0}, {13.5, 14.5}, {3.5, 14.5}});
  p.setPen(QPen(QColor(64, 64, 64), 1.0));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(10.0, 1.5);
  fold.lineTo(10.0, 5.0);
  fold.lineTo(13.5, 5.0);
  p.setBrush(QColor(208, 208, 208));
  p.drawPath(fold);
  p.setPen(QPen(QColor(128, 128, 160), 0.8));
  for (qreal y = 7.5; y < 13.0; y += 2.0) p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
  p.restore();
}

void DrawCutter(QPainter& p) {
  // A yellow blade lying from the lower left to the upper right.
  const QPainterPath blade = Outline({{1.0, 9.0}, {8.5, 1.5}, {11.0, 1.0}, {10.5, 3.5}, {3.0, 11.0}});
  p.setPen(QPen(QColor(120, 90, 0), 0.8));
  p.setBrush(QColor(250, 210, 30));
  p.drawPath(blade);
  p.setPen(QPen(QColor(255, 250, 200), 0.8));
  p.drawLine(QPointF(2.5, 9.0), QPointF(9.5, 2.0));
}

void DrawSheetWithCuts(QPainter& p) {
  p.setPen(QPen(QColor(96, 96, 96), 1.0));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(1.5, 0.5, 9.0, 11.0));
  QPen dashes(QColor(220, 0, 0), 1.0, Qt::DashLine);
  dashes.setDashPattern({1.5, 1.0});
  p.setPen(dashes);
  p.drawLine(QPointF(0.0, 4.0), QPointF(12.0, 4.0));
  p.drawLine(QPointF(0.0, 8.0), QPointF(12.0, 8.0));
}

// The badge of a marked row's page: a disc in the lower right corner, with
// a white cross (damaged) or a white bar (missing).
void DrawBadge(QPainter& p, TRowMark mark) {
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(mark == TRowMark::Damaged ? QColor(200, 0, 0) : QColor(110, 110, 110));
  p.drawEllipse(QPointF(11.5, 11.5), 4.0, 4.0);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  if (mark == TRowMark::Damaged) {
    p.drawLine(QPointF(9.8, 9.8), QPointF(13.2, 13.2));
    p.drawLine(QPointF(13.2, 9.8), QPointF(9.8, 13.2));
  } else {
    p.drawLine(QPointF(9.5, 11.5), QPointF(13.5, 11.5));
  }
}

}  // namespace

QIcon MarkedDocumentIcon(TRowMark mark) {
  static const QIcon damaged = MakeIcon(16, [](QPainter& p) {
    DrawPage(p, 1.0);
    DrawBadge(p, TRowMark::Damaged);
  });
  static const QIcon missing = MakeIcon(16, [](QPainter& p) {
    p.setOpacity(0.45);  // the page that isn't there
    DrawPage(p, 1.0);
    p.setOpacity(1.0);
    DrawBadge(p, TRowMark::Missing);
  });
  return mark == TRowMark::Damaged ? damaged : missing;
}

QIcon DocumentIcon() {
  static const QIcon icon = MakeIcon(16, [](QPainter& p) { DrawPage(p, 1.0); });
  return icon;
}

QIcon PageIcon(TPagePicture picture) {
  static const QIcon cut = MakeIcon(PagePictureSize, DrawCutter);
  static const QIcon paste = MakeIcon(PagePictureSize, DrawSheetWithCuts);
  return picture == PictureCut ? cut : paste;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addPixmap(Render(size, 1.0, [size](QPainter& p) {
      DrawPage(p, size / 16.0);
      p.save();
      p.scale(size / 16.0, size / 16.0);
      p.translate(4.0, 4.0);
      DrawCutter(p);
      p.restore();
    }));
  }
  return icon;
}

}  // namespace tavrin
