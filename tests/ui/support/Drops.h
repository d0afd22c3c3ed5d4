#pragma once
// Files dropped on a window in the window tests: the drag enters the window
// and is released in its middle, as a file manager's drop arrives.

class QMimeData;
class QWidget;

namespace tavrin::test {

// Sends the drag-enter and the drop of `mime` to `window`, at its centre. The
// window's own queued work for the drop is left to the caller.
void SendDrop(QWidget* window, const QMimeData& mime);

}  // namespace tavrin::test
