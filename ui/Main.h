#pragma once
// The main window. Its methods live in three files, one per job:
//   Main.cpp       the shell: layout, menus, status bar, close guard, help, drops
//   MainCut.cpp    the split page: preview, source, sizes, split job, batch file
//   MainPaste.cpp  the join page: the join list and the join job
// Everything here runs on the window thread.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"

class QAction;
class QCollator;
class QActionGroup;
class QFrame;
class QListView;
class QPainter;
class QRect;
class THelpWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeView;
class QWidget;
class TProgressDialog;    // ui/ProgressDialog.h

namespace tavrin {
class TThread;
class TCutPreviewModel;   // ui/CutPreviewModel.h
class TPasteListModel;    // ui/PasteListModel.h
class TStatusBar;         // ui/StatusBar.h
enum class TJobCheck;     // core/JobChecks.h

// ---- the job runner (Main.cpp), one for both pages -----------------------
// A page's part in its jobs (the split's or the join's), set up once when
// the main window is made.
struct TJobPage {
  std::function<void(bool enabled)> SetCommandsEnabled;  // the page's lock set, in its order
  std::function<TProgressDialog*()> OpenDialog;  // the page's dialog (dlgNowCut...), made if there is none
  std::function<void()> FreeDialog;              // frees it and clears its holder
  std::function<void(TThread* sender)> OnEnd;   // the page's end handler (CutThreadTerminate...)
};

// Creates the page's worker, suspended, and fills its fields; `dialog` is
// the worker's progress view.
using TMakeWorker = std::function<std::unique_ptr<TThread>(TProgressDialog& dialog)>;

// Starts a page's job, after its checks: locks the page's commands, opens
// its progress dialog, has `makeWorker` create and fill the worker, connects
// the worker's end event to OnEnd, hands the worker to the dialog for Abort,
// shows the dialog without making it modal and starts the worker, which frees
// itself after its end. Should any step fail, no end event will come: the
// start is undone (worker and dialog freed, commands unlocked, in that order)
// and the failure passes on.
void StartJob(const TJobPage& job, const TMakeWorker& makeWorker);

// A job's end, called by the page's end handler: frees the dialog first (no
// call of the worker can reach it any more), runs `report` (the outcome's
// boxes, the page's reset) and unlocks the commands last, also when `report`
// fails.
void EndJob(const TJobPage& job, const std::function<void()>& report);

}  // namespace tavrin

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr);  // runs FormCreate
  ~TfrmMain() override;                          // runs FormDestroy

  // ---- shared state (window thread only) -------------------------------
  bool FHelpExists = false;
  std::int64_t FPasteTotal = 0;
  std::string FSourceFile;          // native path; empty = none
  std::int64_t FSplitSize = 1457664;

  // ---- components ------------------------------------------------------
  QFrame* Bevel1 = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tabCut = nullptr;
  QWidget* tabPaste = nullptr;
  tavrin::TStatusBar* StatusBar = nullptr;

  QListView* lvCut = nullptr;
  QWidget* pnlCut = nullptr;
  QPushButton* btnCutOpen = nullptr;
  QPushButton* btnCutSize = nullptr;
  QPushButton* btnCut = nullptr;

  QTreeView* lvPaste = nullptr;
  QWidget* pnlPaste = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnPaste = nullptr;

  // Split-page menu.
  QMenuBar* mmCut = nullptr;
  QMenu* mnuCutFile = nullptr;
  QAction* mnuCutOpen = nullptr;
  QAction* mnuCut = nullptr;
  QAction* Exit2 = nullptr;
  QMenu* mnuCutSize = nullptr;
  QAction* mnu144 = nullptr;
  QAction* mnu125 = nullptr;
  QAction* mnu720 = nullptr;
  QAction* mnu000 = nullptr;
  QMenu* Help2 = nullptr;
  QAction* SearchforHelpOn2 = nullptr;
  QAction* About2 = nullptr;

  // Join-page menu.
  QMenuBar* mmPaste = nullptr;
  QMenu* mnuFilePaste = nullptr;
  QAction* mnuAdd = nullptr;
  QAction* mnuAddSet = nullptr;  // a whole numbered set from one piece
  QAction* mnuDel = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuCutExit = nullptr;
  QMenu* KS4 = nullptr;
  QAction* mnuUp = nullptr;
  QAction* mnuDown = nullptr;
  QMenu* Help1 = nullptr;
  QAction* SearchforHelpOn1 = nullptr;
  QAction* About1 = nullptr;

  // The join list's context menu: add, add a numbered set, delete.
  QMenu* popPaste = nullptr;

  // Size pop-up under btnCutSize.
  QMenu* popSize = nullptr;
  QAction* pop144 = nullptr;
  QAction* pop125 = nullptr;
  QAction* pop720 = nullptr;
  QAction* pop000 = nullptr;

  // ---- shell (Main.cpp) ------------------------------------------------
  // Main.cpp connects every button, menu item and the join list's header to
  // the slots below; InitCutPage / InitPastePage need not connect them again.
  void UpdateStatusBar();
  QString HelpFilePath() const;  // the program's own path with ".hlp"
  // Paints status-bar panels 0 (page icon) and 2 (source or total).
  void StatusBarDrawPanel(QPainter& canvas, int panel, const QRect& rect);
  THelpWindow* FHelpWindow = nullptr;  // made at the first help command
  // The close guard for a log-off or shutdown: true when the session may end
  // (the window then takes no more drops); shows the refusal box when
  // `mayAsk` and a job runs.
  bool SessionEndQuery(bool mayAsk);
  // The files of the command line, native paths: one is opened on the split
  // page, several go to the join page in their order; each page then takes
  // them as a drop on it would.
  void OpenFiles(const std::vector<std::string>& paths);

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
  // The drop handler's work, on native byte paths in the order given: the
  // split page takes the first as its source, the join page appends them all
  // (a single numbered piece on an empty list offers its whole set).
  void DropFiles(const std::vector<std::string>& paths);

  // ---- the two pages' jobs (Main.cpp) -------------------------------------
  tavrin::TJobPage FCutJob;
  tavrin::TJobPage FPasteJob;
  template <class TDialog>
  void InitJobPage(tavrin::TJobPage& job, TDialog*& dialog, void (TfrmMain::*setCommandsEnabled)(bool),
                   void (TfrmMain::*onEnd)(tavrin::TThread*));
  // The error box of a refused check; nothing for a check that stops silently.
  static void ShowJobCheck(tavrin::TJobCheck check);

  // ---- split page (MainCut.cpp) ----------------------------------------
public:
  tavrin::TCutPreviewModel* FCutModel = nullptr;
  QString FLastCutName;  // dlgCut keeps its last name
  void InitCutPage();    // called by FormCreate after the widgets exist
  void SetCutSource(const std::string& path);  // the set-source step (0-byte warning)
  void UpdateCutList();
  // Offers the batch file that joins `pieces` (in `folder`) again, named after
  // `sourceFile`: the end of a split passes the split's own source, which a
  // drop may since have replaced on the page.
  void MakeBatchFile(const std::string& folder, const std::vector<std::string>& pieces,
                     const std::string& sourceFile);
  void CutThreadTerminate(tavrin::TThread* sender);
  // The system the job checks and the workers ask; tests put in their own.
  const tavrin::os::TSystem* FSystem = &tavrin::os::RealSystem();
public slots:
  void btnCutOpenClick();
  void btnCutSizeClick();
  void mnuCutSizeClick();
  void mnu144Click();
  void mnu125Click();
  void mnu720Click();
  void mnu000Click();
  void btnCutClick();
private:
  void SetCutCommandsEnabled(bool enabled);  // the six split commands, in their order

  // ---- join page (MainPaste.cpp) ---------------------------------------
public:
  tavrin::TPasteListModel* FPasteModel = nullptr;
  QString FLastAddFolder;  // dlgAdd keeps its last choice
  void InitPastePage();    // called by FormCreate after the widgets exist
  // Adds a file at the bottom of the list; a path that is no regular file is
  // skipped without a word. The caller refreshes the status bar.
  void AddPasteFile(const std::string& path);
  // The same for several files, in their order, in one insertion.
  void AddPasteFiles(const std::vector<std::string>& paths);
  // A drop's files on the join page: a single numbered piece dropped on an
  // empty list asks once whether its whole set goes in.
  void DropPasteFiles(const std::vector<std::string>& paths);
  int PasteCount() const;
  void ClearPasteList();   // frees every entry (FormDestroy)
  void PasteThreadTerminate(tavrin::TThread* sender);
public slots:
  void btnAddClick();
  void mnuAddSetClick();  // picks one piece, appends its whole numbered set
  void btnDelClick();
  void btnUpClick();
  void btnDownClick();
  void lvPasteColumnClick(int column);
  void btnPasteClick();
private:
  QString FLastAddName;  // dlgAdd's file-name field, kept between uses
  // The list's compare event: two texts of the sorted column, -1, 0 or +1 in
  // the order of the list's sort state; with `byValue` (the name and
  // extension columns) numbers in the texts count by value.
  int lvPasteCompare(const QCollator& collator, bool byValue, const QString& text1, const QString& text2) const;
  std::vector<bool> SelectedPasteRows() const;
  std::vector<std::string> PastePaths() const;  // every row's path, in the order shown
  // After every change of the rows: FPasteTotal from the rows, and the size
  // column fitted to the widest size text.
  void UpdatePasteTotal();
  void FitPasteSizeColumn();
  int FPasteSizeWidth = 0;  // the size column's fitted width
  void MovePasteSelection(bool up);
  void SetPasteCommandsEnabled(bool enabled);  // the eleven join commands, in their order
};

extern TfrmMain* frmMain;
