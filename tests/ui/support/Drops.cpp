/*
 * Simulates a file drop on a window by sending a drag-enter and then a drop at its centre, both
 * delivered synchronously through sendEvent.
 */
#include "Drops.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace tavrin::test {

void SendDrop(QWidget* window, const QMimeData& mime) {
  const QPoint where(window->width() / 2, window->height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
}

}  // namespace tavrin::test
