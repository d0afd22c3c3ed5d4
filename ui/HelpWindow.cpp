/*
 * Shows one HTML help file in a text browser beside two tabs built from its headings. Load reads
 * the file, walks the document's blocks to fill the contents tree, and collects the same headings
 * for the index list, which it sorts with a collator. Each tree or list item stores its heading's
 * character position under PositionRole. Clicking or activating an item, or pressing Return in the
 * search field, passes that position to GoToBlock, which moves the cursor and scrolls the heading
 * to the top. Typing in the search field only hides or shows index items.
 */
#include "HelpWindow.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
// Tree items keep it in column 0 and list items directly; both hold the heading block's position
// as an int.
constexpr int PositionRole = Qt::UserRole + 1;  // a heading's place in the document
}

THelpWindow::THelpWindow(const QString& helpFile, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("Tavrin ヘルプ"));
  resize(880, 560);

  tabs = new QTabWidget;
  tvContents = new QTreeWidget;
  tvContents->setHeaderHidden(true);
  tvContents->setAccessibleName(QStringLiteral("目次"));
  tabs->addTab(tvContents, QStringLiteral("目次(&C)"));

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  edtIndex = new QLineEdit;
  edtIndex->setAccessibleName(QStringLiteral("キーワード"));
  edtIndex->setPlaceholderText(QStringLiteral("キーワードを入力"));
  lstIndex = new QListWidget;
  lstIndex->setAccessibleName(QStringLiteral("キーワード一覧"));
  indexLayout->addWidget(edtIndex);
  indexLayout->addWidget(lstIndex);
  tabs->addTab(indexPage, QStringLiteral("キーワード(&I)"));

  browser = new QTextBrowser;
  browser->setAccessibleName(QStringLiteral("ヘルプの本文"));
  browser->setOpenExternalLinks(true);

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs);
  splitter->addWidget(browser);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 580});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter);

  const auto go = [this](int position) { GoToBlock(position); };
  // Both activation and a single click navigate, so one click on a heading is enough.
  connect(tvContents, &QTreeWidget::itemActivated, this,
          [go](QTreeWidgetItem* item) { go(item->data(0, PositionRole).toInt()); });
  connect(tvContents, &QTreeWidget::itemClicked, this,
          [go](QTreeWidgetItem* item) { go(item->data(0, PositionRole).toInt()); });
  connect(lstIndex, &QListWidget::itemActivated, this,
          [go](QListWidgetItem* item) { go(item->data(PositionRole).toInt()); });
  connect(lstIndex, &QListWidget::itemClicked, this,
          [go](QListWidgetItem* item) { go(item->data(PositionRole).toInt()); });
  connect(edtIndex, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
  // Return jumps to the first index item the filter left visible, in sorted order; when none is
  // visible it does nothing.
  connect(edtIndex, &QLineEdit::returnPressed, this, [this] {
    for (int i = 0; i < lstIndex->count(); ++i) {
      if (!lstIndex->item(i)->isHidden()) {
        GoToBlock(lstIndex->item(i)->data(PositionRole).toInt());
        return;
      }
    }
  });

  // Esc and Ctrl+W close the window, wherever the focus is in it.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }

  // Load runs last because it fills the browser, tree and list created above.
  Load(helpFile);
}

void THelpWindow::Load(const QString& helpFile) {
  QFile file(helpFile);
  // When the file can't be opened, the browser shows the message with the path, and both tabs stay
  // empty.
  if (!file.open(QIODevice::ReadOnly)) {
    browser->setPlainText(QStringLiteral("ヘルプファイル %1 を開けません。").arg(helpFile));
    return;
  }
  // Set before setHtml, so the document's relative image and link references resolve against the
  // help file's folder.
  browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
  browser->setHtml(QString::fromUtf8(file.readAll()));
  if (!browser->documentTitle().isEmpty()) setWindowTitle(browser->documentTitle());

  // Contents: the headings in document order, nested by level.
  std::vector<QTreeWidgetItem*> parents;  // the last item of each level
  std::vector<std::pair<QString, int>> entries;
  for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    const QString text = block.text().trimmed();
    if (level <= 0 || text.isEmpty()) continue;
    const std::size_t depth = static_cast<std::size_t>(level - 1);
    // Resizing also drops deeper levels, so a later heading can't attach to a stale item: with h1
    // A, h2 B, h3 C, h2 D, the resize at D forgets C, and D goes under A.
    parents.resize(depth + 1, nullptr);
    QTreeWidgetItem* parent = nullptr;
    // Searches the shallower levels from nearest to outermost, so a skipped level still nests:
    // with h1 A then h3 E, E goes under A. Depth 0 runs no iteration and makes a top-level item.
    for (std::size_t d = depth; d-- > 0;) {
      if (parents[d]) {
        parent = parents[d];
        break;
      }
    }
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvContents);
    item->setText(0, text);
    item->setData(0, PositionRole, block.position());
    parents[depth] = item;
    entries.emplace_back(text, block.position());
  }
  tvContents->expandAll();

  // Index: the same headings, sorted the way the user's language sorts.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The stable sort keeps document order among headings that compare equal, such as the same title
  // twice. Duplicates stay as separate entries.
  std::stable_sort(entries.begin(), entries.end(), [&collator](const auto& a, const auto& b) {
    return collator.compare(a.first, b.first) < 0;
  });
  for (const auto& [text, position] : entries) {
    auto* item = new QListWidgetItem(text, lstIndex);
    item->setData(PositionRole, position);
  }
}

void THelpWindow::GoToBlock(int position) {
  const QTextBlock block = browser->document()->findBlock(position);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // Moving the cursor alone only scrolls it into view. The explicit scroll below puts the heading
  // at the top.
  browser->setTextCursor(cursor);
  // The block's top, in document pixels, is used as the scroll value. setValue clamps it to the
  // scroll range, so headings near the end stop where the range ends.
  const QRectF where = browser->document()->documentLayout()->blockBoundingRect(block);
  browser->verticalScrollBar()->setValue(static_cast<int>(where.top()));
}

void THelpWindow::FilterIndex(const QString& text) {
  for (int i = 0; i < lstIndex->count(); ++i) {
    QListWidgetItem* item = lstIndex->item(i);
    // A case-insensitive substring match; an empty text matches every item, so clearing the field
    // shows the whole list.
    item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
  }
}

void THelpWindow::ShowFinder() {
  // Tab 0 is the contents tree.
  tabs->setCurrentIndex(0);
  show();
  raise();
  activateWindow();
}
