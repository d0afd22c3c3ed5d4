#pragma once
// The program's help viewer: the HTML help file beside the program, with a
// contents tab (the headings in order) and an index tab (the headings sorted,
// with a search field). One window, opened again by each help command; Esc
// and Ctrl+W close it.

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class THelpWindow final : public QWidget {
  Q_OBJECT
public:
  explicit THelpWindow(const QString& helpFile, QWidget* parent = nullptr);

  QTabWidget* tabs = nullptr;
  QTreeWidget* tvContents = nullptr;
  QLineEdit* edtIndex = nullptr;
  QListWidget* lstIndex = nullptr;
  QTextBrowser* browser = nullptr;

  // Opens the window at its contents and brings it to the front.
  void ShowFinder();

private:
  void Load(const QString& helpFile);
  void GoToBlock(int position);
  void FilterIndex(const QString& text);
};
