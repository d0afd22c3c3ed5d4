#pragma once
// What both pages of the main window build their controls and menus from:
// the button panel right of a list, and menu items with their object names.

#include <QKeySequence>
#include <QPushButton>
#include <initializer_list>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QAction;
class QHBoxLayout;
class QMenu;
class QMenuBar;

namespace tavrin {

// The buttons' places on the panel: the Execute button stands at ExecuteTop
// at the designed window size.
constexpr int ExecuteTop = 380;

// A panel that places its buttons itself: the top ones stay at their designed
// place, the bottom-anchored ones keep their distance to the bottom edge.
class TButtonPanel final : public QWidget {
public:
  explicit TButtonPanel(QWidget* parent);
  // A button at `top`; the one at ExecuteTop keeps its distance to the
  // bottom edge. A click runs `slot` of `page`.
  template <class TOwnerPage>
  QPushButton* AddButton(const QString& caption, const char* name, int top, TOwnerPage* page,
                         void (TOwnerPage::*slot)()) {
    QPushButton* button = AddButton(caption, name, top);
    QObject::connect(button, &QPushButton::clicked, page, slot);
    return button;
  }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QPushButton* AddButton(const QString& caption, const char* name, int top);
  std::vector<std::pair<QPushButton*, int>> FBottom;
};

// A page's layout: its list, then its button panel, without margins.
QHBoxLayout* NewPageLayout(QWidget* page);
// Adds `widget` to `layout`, taking the room the others leave.
void AddStretched(QHBoxLayout& layout, QWidget* widget);
// The page's list (a view of type TView), first in the page's layout and
// taking the room the panel leaves.
template <class TView>
TView* AddPageList(QHBoxLayout& layout, const char* name, const QString& accessibleName) {
  auto* view = new TView;
  view->setObjectName(name);
  view->setAccessibleName(accessibleName);
  AddStretched(layout, view);
  return view;
}
// The button panel right of the list, added to the page's layout.
TButtonPanel* AddButtonPanel(QHBoxLayout& layout, const char* name);
// The Tab key's order through `widgets`.
void SetTabOrder(std::initializer_list<QWidget*> widgets);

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
