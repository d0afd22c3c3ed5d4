#pragma once
// The join list's view. Its one addition to a tree view: the selected rows
// can be dragged within the list. The view only reports where they were
// dropped; the page moves them. Files dragged in from outside are not its
// business and go on to the window.

#include <QTreeView>
#include <cstddef>
#include <vector>

namespace tavrin {

class TPasteListView final : public QTreeView {
  Q_OBJECT
public:
  explicit TPasteListView(QWidget* parent = nullptr);

  // The format of the view's own drags, known to the model (mimeTypes) so
  // that the view shows where the rows would go.
  static const char* const RowsFormat;

signals:
  // The selected rows were dropped before row `position` (0 .. row count)
  // of the list as it is now.
  void SelectionDropped(int position);
  // The room for the columns changed (the window's size, a scroll bar).
  void ViewportResized();

protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  bool IsOwnDrag(const QDropEvent* event) const;
};

// The order that moves the selected rows, as one block in their order, to
// stand before row `position` of the list as it was: order[newRow] == oldRow.
// A, B, C, D, E with B and D selected, dropped before E -> A, C, B, D, E.
std::vector<std::size_t> MoveSelectionOrder(const std::vector<bool>& selected, std::size_t position);

}  // namespace tavrin
