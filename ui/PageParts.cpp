/*
 * Builds the parts both main-window pages share: a fixed-width button panel, the page's
 * margin-free horizontal layout, the Tab order, hidden in-window menu bars, and their menus, items
 * and help menu. A button added at ExecuteTop is recorded with its distance from the bottom at the
 * designed page height, and each resize of the panel moves it back to that distance. Every other
 * button keeps the place it was given.
 */
#include "PageParts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace tavrin {
namespace {
constexpr int PanelWidth = 85;
constexpr int ButtonLeft = 6;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// The page's height at the designed window size: the Execute button keeps the
// distance to the bottom edge that it has there.
constexpr int DesignedPageHeight = 406;
}  // namespace

TButtonPanel::TButtonPanel(QWidget* parent) : QWidget(parent) { setFixedWidth(PanelWidth); }

QPushButton* TButtonPanel::AddButton(const QString& caption, const char* name, int top) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  // Not auto-default, so a button does not become the default button just by taking focus.
  button->setAutoDefault(false);
  button->setGeometry(ButtonLeft, top, ButtonWidth, ButtonHeight);
  // Example: at top 380 the distance is 406 - 380 = 26, so when the panel is 500 pixels high the
  // button moves to y 474.
  if (top == ExecuteTop) FBottom.push_back({button, DesignedPageHeight - top});
  return button;
}

void TButtonPanel::resizeEvent(QResizeEvent*) {
  // Only the recorded buttons move, and only vertically; x stays at ButtonLeft.
  for (const auto& [button, distance] : FBottom) button->move(ButtonLeft, height() - distance);
}

QHBoxLayout* NewPageLayout(QWidget* page) {
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

void AddStretched(QHBoxLayout& layout, QWidget* widget) { layout.addWidget(widget, 1); }

TButtonPanel* AddButtonPanel(QHBoxLayout& layout, const char* name) {
  // Parented to the layout's widget, so the page owns the panel.
  auto* panel = new TButtonPanel(layout.parentWidget());
  panel->setObjectName(name);
  layout.addWidget(panel);
  return panel;
}

void SetTabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* widget : widgets) {
    // Links each widget to the one before it; a list of one widget or none sets nothing.
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

QMenuBar* NewPageMenuBar(QWidget* owner, const char* name) {
  auto* bar = new QMenuBar(owner);
  bar->setObjectName(name);
  // Kept inside the window instead of moving to the desktop's menu bar, so the two pages' bars can
  // take turns there.
  bar->setNativeMenuBar(false);
  // Starts hidden; the window shows the bar of the page it attaches.
  bar->hide();
  return bar;
}

QMenu* AddMenu(QMenuBar* bar, const QString& caption, const char* name) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  // The menu's title entry in the bar is named after the menu with "Item" added, e.g. "X" gives
  // "XItem".
  menu->menuAction()->setObjectName(QString(name) + "Item");
  return menu;
}

QAction* AddItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(name);
  return separator;
}

THelpItems AddHelpMenu(QMenuBar* bar, const char* menuName, const char* searchName, const char* separatorName,
                       const char* aboutName) {
  THelpItems items{};
  items.Menu = AddMenu(bar, QStringLiteral("ヘルプ(&H)"), menuName);
  items.SearchforHelpOn = AddItem(items.Menu, QStringLiteral("トピックの検索(&H)"), searchName, QKeySequence(Qt::Key_F1));
  AddSeparator(items.Menu, separatorName);
  items.About = AddItem(items.Menu, QStringLiteral("バージョン情報(&A)..."), aboutName);
  return items;
}

}  // namespace tavrin
