#include "PasteListView.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>

namespace tavrin {

// The process's id travels with the drag: rows of another Tavrin's list are
// no rows of this one.
const char* const TPasteListView::RowsFormat = "application/x-tavrin-join-rows";

TPasteListView::TPasteListView(QWidget* parent) : QTreeView(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setDragDropOverwriteMode(false);  // between rows, never onto one
}

bool TPasteListView::IsOwnDrag(const QDropEvent* event) const {
  const QMimeData* mime = event->mimeData();
  return mime && mime->data(RowsFormat) == QByteArray::number(QCoreApplication::applicationPid());
}

void TPasteListView::startDrag(Qt::DropActions) {
  if (selectionModel() == nullptr || !selectionModel()->hasSelection()) return;
  auto* mime = new QMimeData;
  mime->setData(RowsFormat, QByteArray::number(QCoreApplication::applicationPid()));
  QDrag drag(this);
  drag.setMimeData(mime);
  drag.exec(Qt::MoveAction, Qt::MoveAction);
  // The page has moved the rows on the drop; nothing is removed here.
}

void TPasteListView::dragEnterEvent(QDragEnterEvent* event) {
  if (!IsOwnDrag(event) || !dragEnabled()) {
    event->ignore();  // files from outside: the window takes them
    return;
  }
  QTreeView::dragEnterEvent(event);
}

void TPasteListView::dragMoveEvent(QDragMoveEvent* event) {
  if (!IsOwnDrag(event) || !dragEnabled()) {
    event->ignore();
    return;
  }
  QTreeView::dragMoveEvent(event);  // places the drop indicator between rows
}

void TPasteListView::dropEvent(QDropEvent* event) {
  if (!IsOwnDrag(event) || !dragEnabled()) {
    event->ignore();
    return;
  }
  const QPoint where = event->position().toPoint();
  const QModelIndex target = indexAt(where);
  int position = model() ? model()->rowCount() : 0;
  if (target.isValid()) {
    const QRect row = visualRect(target);
    position = where.y() < row.center().y() ? target.row() : target.row() + 1;
  }
  // Accepted as a copy: the view's own drag then removes no rows.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setState(NoState);
  viewport()->update();
  emit SelectionDropped(position);
}

bool TPasteListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) emit ViewportResized();
  return QTreeView::viewportEvent(event);
}

std::vector<std::size_t> MoveSelectionOrder(const std::vector<bool>& selected, std::size_t position) {
  std::vector<std::size_t> order;
  order.reserve(selected.size());
  const std::size_t end = std::min(position, selected.size());
  for (std::size_t row = 0; row < end; ++row)
    if (!selected[row]) order.push_back(row);
  for (std::size_t row = 0; row < selected.size(); ++row)
    if (selected[row]) order.push_back(row);
  for (std::size_t row = end; row < selected.size(); ++row)
    if (!selected[row]) order.push_back(row);
  return order;
}

}  // namespace tavrin
