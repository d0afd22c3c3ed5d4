#pragma once
// What both pages of the main window build their controls and menus from:
// the button panel right of a list, and menu items with their object names.

#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tavrin {

// The buttons' places on the panel: the Execute button stands at ExecuteTop
// at the designed window size.
constexpr int ExecuteTop = 380;

// A panel that places its buttons itself: the top ones stay at their designed
// place, the bottom-anchored ones keep their distance to the bottom edge.
class TButtonPanel final : public QWidget {
public:
  explicit TButtonPanel(QWidget* parent);
  QPushButton* AddButton(const QString& caption, const char* name, int top, bool bottomAnchored);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::vector<std::pair<QPushButton*, int>> FBottom;
};

// A menu bar of a page: two take turns in the window, never the desktop's.
QMenuBar* NewPageMenuBar(QWidget* owner, const char* name);
QMenu* AddMenu(QMenuBar* bar, const QString& caption, const char* name);
// A shortcut works only while its menu bar is attached, in the active window.
QAction* AddItem(QMenu* menu, const QString& caption, const char* name,
                 const QKeySequence& shortcut = QKeySequence());
QAction* AddSeparator(QMenu* menu, const char* name);
// The help menu both pages end with: topic search (F1) and the About box.
struct THelpItems {
  QMenu* Menu;
  QAction* SearchforHelpOn;
  QAction* About;
};
THelpItems AddHelpMenu(QMenuBar* bar, const char* menuName, const char* searchName, const char* separatorName,
                       const char* aboutName);

}  // namespace tavrin
