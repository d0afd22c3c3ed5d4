// Times the split page's preview at its limit: from a change of the piece size
// to the painted list of 32767 names (a 32767-byte source cut into 1-byte
// pieces). Not a test: run it by hand on a quiet machine.
//
//   QT_QPA_PLATFORM=offscreen build/bin/cut_preview_bench
//
// Prints the median, fastest and slowest of 21 runs in milliseconds.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Dialogs.h"
#include "Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tavrin::TDialogHooks hooks;
  hooks.MessageBox = [](const QString&, const QString&, unsigned) { return 1; };
  tavrin::SetDialogHooks(hooks);

  QTemporaryDir dir;
  QFile source(dir.filePath("data.bin"));
  if (!source.open(QIODevice::WriteOnly) || source.write(QByteArray(32767, 'x')) != 32767) {
    std::fprintf(stderr, "can't write %s\n", qPrintable(source.fileName()));
    return 1;
  }
  source.close();

  TfrmMain window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.tabCut->SetCutSource(QFile::encodeName(source.fileName()).toStdString());

  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    window.tabCut->FSplitSize = 2;
    window.tabCut->UpdateCutList();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window.tabCut->FSplitSize = 1;  // as the size commands do
    window.UpdateStatusBar();
    window.tabCut->UpdateCutList();
    window.tabCut->lvCut->viewport()->repaint();
    QApplication::processEvents();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  std::printf("rows %d, median %.2f ms, min %.2f ms, max %.2f ms\n", window.tabCut->lvCut->model()->rowCount(),
              times[times.size() / 2], times.front(), times.back());
  return 0;
}
