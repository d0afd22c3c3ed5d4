#pragma once
// A main window on its join page, with scripted dialogs and real files in a
// scratch folder, for the join page's tests.

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QStringList>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <string>

#include "Main.h"
#include "NowPaste.h"
#include "NowRepair.h"
#include "workers/Thread.h"
#include "PasteListModel.h"
#include "StatusBar.h"
#include "support/DialogScript.h"
#include "support/Drops.h"
#include "support/ReportsInStep.h"
#include "support/Scratch.h"

class TPasteFixture {
public:
  tavrin::test::TScratch Dir;
  tavrin::test::TDialogScript Script;
  tavrin::test::TReportsInStep Reports;  // the tests act while a join runs
  std::unique_ptr<TfrmMain> Window;

  TPasteFixture() : Window(std::make_unique<TfrmMain>()) {
    Window->PageControl->setCurrentWidget(Window->tabPaste);
  }
  // A test that failed while a join (or a repair) ran stops the worker and waits for its
  // end here: its next report would otherwise reach the next test's window.
  ~TPasteFixture() {
    if (!Window || !Window->tabPaste->IsBusy()) return;
    if (dlgNowPaste != nullptr && dlgNowPaste->FThread != nullptr) dlgNowPaste->FThread->Terminate();
    if (dlgNowRepair != nullptr && dlgNowRepair->FThread != nullptr) dlgNowRepair->FThread->Terminate();
    QDeadlineTimer deadline(25000);
    while (Window->tabPaste->IsBusy() && !deadline.hasExpired()) QTest::qWait(10);
  }

  // Shows the window and makes it the active one (shortcuts go there).
  bool Activate() {
    Window->show();
    Window->activateWindow();
    return QTest::qWaitForWindowActive(Window.get());
  }

  QString PathOf(const QString& name) const { return Dir.PathOf(name); }
  QString MakeFile(const QString& name, const QByteArray& bytes) const { return Dir.MakeFile(name, bytes); }
  static QByteArray ReadFile(const QString& path) { return tavrin::test::TScratch::ReadFile(path); }

  // The add command with `paths` chosen in its dialog.
  void AddByDialog(const QStringList& paths) {
    Script.OpenFiles.push_back(paths);
    Window->tabPaste->btnAdd->click();
  }

  // Files dropped on the window, as the shell hands them over.
  void Drop(const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    Window->show();  // only a shown window takes drops
    tavrin::test::SendDrop(Window.get(), mime);
  }

  tavrin::TPasteListModel& Model() const { return *Window->tabPaste->FPasteModel; }

  QStringList Column(int column) const {
    QStringList texts;
    for (int row = 0; row < Model().Count(); ++row) texts << Model().CellText(row, column);
    return texts;
  }
  QString Captions() const { return Column(0).join(','); }

  // Selected rows as a mask: "x.xx".
  QString SelectedMask() const {
    QString mask;
    const QItemSelectionModel* selection = Window->tabPaste->lvPaste->selectionModel();
    for (int row = 0; row < Model().Count(); ++row)
      mask += selection->isRowSelected(row, QModelIndex()) ? 'x' : '.';
    return mask;
  }

  void Select(const QString& mask) {
    QItemSelectionModel* selection = Window->tabPaste->lvPaste->selectionModel();
    selection->clearSelection();
    for (int row = 0; row < mask.size(); ++row) {
      if (mask[row] == 'x')
        selection->select(Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  QString StatusText(int panel) const { return Window->StatusBar->PanelText(panel); }
};
