#pragma once
// The main window: the shell around the two pages. Its parts, one per file:
//   Main.cpp       the shell: tabs, the menu-bar swap, the status bar, the
//                  close guard, help, About, dropped and command-line files
//   MainCut.cpp    the split page (TCutPage, MainCut.h)
//   MainPaste.cpp  the join page (TPastePage, MainPaste.h)
//   JobRunner.cpp  how either page runs its job
// Everything here runs on the window thread.

#include <QMainWindow>
#include <QString>
#include <string>
#include <vector>

#include "MainCut.h"
#include "MainPaste.h"

class QFrame;
class QPainter;
class QRect;
class QTabWidget;
class THelpWindow;

namespace tavrin {
class TStatusBar;         // ui/StatusBar.h
class TSessionInhibitor;  // ui/SessionInhibitor.h
}  // namespace tavrin

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr);  // runs FormCreate
  ~TfrmMain() override;                          // runs FormDestroy

  bool FHelpExists = false;

  // ---- components ------------------------------------------------------
  QFrame* Bevel1 = nullptr;
  QTabWidget* PageControl = nullptr;
  TCutPage* tabCut = nullptr;
  TPastePage* tabPaste = nullptr;
  tavrin::TStatusBar* StatusBar = nullptr;

  // The shown page's texts in the status bar.
  void UpdateStatusBar();
  QString HelpFilePath() const;  // the program's own path with ".hlp"
  // Paints status-bar panels 0 (page icon) and 2 (source or total).
  void StatusBarDrawPanel(QPainter& canvas, int panel, const QRect& rect);
  THelpWindow* FHelpWindow = nullptr;  // made at the first help command
  // The close guard for a log-off or shutdown: true when the session may end
  // (the window then takes no more drops); shows the refusal box when
  // `mayAsk` and a job runs.
  bool SessionEndQuery(bool mayAsk);
  // Held while a job runs: the desktop is asked not to log off or sleep
  // under it. Made at the first job (tests give theirs before).
  tavrin::TSessionInhibitor* FInhibitor = nullptr;
  // The files of the command line, native paths: one is opened on the split
  // page, several go to the join page in their order; each page then takes
  // them as a drop on it would. `given` is how many were named (those that
  // can't be opened count too: they decide the page as well).
  void OpenFiles(const std::vector<std::string>& paths, std::size_t given);
  // The same for the files named on the command line: those that are no
  // regular file are named, with their reasons, in one error box first. A
  // single numbered piece with its set's checksum or recovery file beside it
  // opens the join page with its set, as the set command would.
  void OpenCommandLineFiles(const std::vector<std::string>& paths);

public slots:
  void PageControlChange();
  void mnuCutExitClick();
  void SearchforHelpOnClick();
  void AboutClick();

protected:
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;    // WMDropFiles

private:
  void FormCreate();
  void FormDestroy();
  bool FormCloseQuery();  // true when the window may close; shows the refusal box otherwise
  bool AnyPageBusy() const;
  tavrin::TPage* ShownPage() const;
  void PageBusyChanged();  // holds or lets go the session inhibitor
  // The drop handler's work, on native byte paths in the order given: the
  // shown page takes them (the split page the first as its source, the join
  // page all of them).
  void DropFiles(const std::vector<std::string>& paths);
};

extern TfrmMain* frmMain;
