// Times the join list at 10,000 rows: one drop of 10,000 files, a sort by
// each column (both ways) and moves of several selections, each followed by a
// repaint of the list. Not a test: run it by hand on a quiet machine.
//
//   QT_QPA_PLATFORM=offscreen ./paste_scale_bench [rows]
//
// Prints the median wall time of each step in milliseconds.

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "PasteListModel.h"

namespace {

// Each step runs five times and MedianMs takes the middle time, so one slow run, such as a
// scheduler pause, doesn't move the printed figure.
constexpr int Repeats = 5;

// Takes the times by value so it can sort its own copy; with five times the sorted index 5 / 2 = 2
// is the third of five, the median. It needs at least one time, which Measure always supplies.
double MedianMs(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// repaint() paints the viewport at once rather than scheduling it, and processEvents then delivers
// what the step posted, so the timed span includes the painting.
void Repaint(TfrmMain& w) {
  w.tabPaste->lvPaste->viewport()->repaint();
  QCoreApplication::processEvents();
}

// Runs `prepare` (not timed), then `step` and a repaint (timed), `Repeats` times.
// `w` may be replaced by `prepare`.
void Measure(const char* label, const std::unique_ptr<TfrmMain>& w, const std::function<void()>& prepare,
             const std::function<void()>& step) {
  std::vector<double> times;
  for (int i = 0; i < Repeats; ++i) {
    prepare();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    step();
    // Dereferences w only after prepare has run, so the window that prepare may have just made is
    // the one painted; that is why w is passed as a reference to the unique_ptr.
    Repaint(*w);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("%-44s %8.1f ms\n", label, MedianMs(times));
}

QStringList MakeFiles(const QString& folder, int count) {
  QStringList paths;
  // A fixed seed gives the same names, extensions and sizes on every run, so the figures of
  // different runs can be compared.
  QRandomGenerator random(20260101);
  for (int i = 0; i < count; ++i) {
    // Names, extensions and sizes in no particular order.
    const QString path = QString("%1/f%2.%3").arg(folder).arg(random.bounded(1000000), 6, 10, QChar('0'))
                             .arg(random.bounded(1000), 3, 10, QChar('0'));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) continue;  // a repeated random name: already made
    file.write(QByteArray(random.bounded(4096), 'x'));
    file.close();
    paths << path;
  }
  // A repeated name writes the same file again and appends its path a second time;
  // removeDuplicates keeps one, so the printed count can be below rows.
  paths.removeDuplicates();
  return paths;
}

void Drop(TfrmMain& w, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime.setUrls(urls);
  // The enter event is sent before the drop, as a real drag delivers them, both synchronously at
  // the window's centre.
  const QPoint where(w.width() / 2, w.height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &enter);
  QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &drop);
}

// Runs of adjacent selected rows become one range over columns 0 to 3, so "every row but the
// first" is one range rather than 9,999, and ClearAndSelect drops what the previous step left
// selected.
void Select(TfrmMain& w, const std::function<bool(int)>& selected) {
  QItemSelection selection;
  const int count = w.tabPaste->PasteCount();
  for (int row = 0; row < count; ++row) {
    if (!selected(row)) continue;
    int last = row;
    while (last + 1 < count && selected(last + 1)) ++last;
    selection.select(w.tabPaste->FPasteModel->index(row, 0), w.tabPaste->FPasteModel->index(last, 3));
    row = last;
  }
  w.tabPaste->lvPaste->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString(argv[1]).toInt() : 10000;
  QTemporaryDir dir;
  const QStringList paths = MakeFiles(dir.path(), rows);
  std::printf("%lld files\n", static_cast<long long>(paths.size()));

  // Starts empty: each of the first measure's five prepares makes a fresh window, so every drop
  // fills an empty list; the later measures keep the last one.
  std::unique_ptr<TfrmMain> w;
  Measure("drop of every file (new window each time)", w,
          [&] {
            w = std::make_unique<TfrmMain>();
            w->PageControl->setCurrentWidget(w->tabPaste);
            w->show();
          },
          [&] {
            Drop(*w, paths);
            while (w->tabPaste->PasteCount() < paths.size()) QCoreApplication::processEvents();
          });

  const char* columns[] = {"name", "extension", "folder", "size"};
  for (int column = 0; column < 4; ++column) {
    for (const char* way : {"ascending", "descending"}) {
      const QByteArray label = QByteArray("sort by ") + columns[column] + ", " + way;
      const int ascending = column + 1;
      Measure(label.constData(), w,
              [&] {
                // Put the list in another order first, so that every sort has work.
                w->tabPaste->lvPasteColumnClick((column + 1) % 4);
                // For "size, descending" (column 3) the prepare clicks column 0, by (3 + 1) % 4,
                // then sets Tag to 4; an ascending run sets it to 0.
                w->tabPaste->FPasteModel->Tag = way[0] == 'd' ? ascending : 0;
              },
              [&] { w->tabPaste->lvPasteColumnClick(column); });
    }
  }

  struct TSelection {
    const char* Label;
    std::function<bool(int)> Selected;
  };
  // Read once after the drops and captured by reference, so the bottom-row and lower-half
  // selections use this count throughout.
  const int count = w->tabPaste->PasteCount();
  const std::vector<TSelection> selections = {
      {"one row at the bottom", [&](int row) { return row == count - 1; }},
      {"every other row", [](int row) { return row % 2 == 1; }},
      {"every row but the first", [](int row) { return row > 0; }},
      {"the lower half", [&](int row) { return row >= count / 2; }},
  };
  for (const TSelection& s : selections) {
    for (bool up : {true, false}) {
      const QByteArray label = QByteArray(up ? "move up: " : "move down: ") + s.Label;
      // Prepare selects by row number again before each repeat, so the same rows move each time
      // rather than the items moved before.
      Measure(label.constData(), w, [&] { Select(*w, s.Selected); },
              [&] { (up ? w->tabPaste->btnUp : w->tabPaste->btnDown)->click(); });
    }
  }

  // The list is rebuilt in prepare, untimed, because each delete removes half the rows;
  // QFile::encodeName gives the local byte form AddPasteFiles takes.
  Measure("delete every other row (fresh list each time)", w,
          [&] {
            w->tabPaste->ClearPasteList();
            std::vector<std::string> native;
            native.reserve(static_cast<std::size_t>(paths.size()));
            for (const QString& path : paths) native.push_back(QFile::encodeName(path).toStdString());
            w->tabPaste->AddPasteFiles(native);
            Select(*w, [](int row) { return row % 2 == 1; });
          },
          [&] { w->tabPaste->btnDel->click(); });
  return 0;
}
