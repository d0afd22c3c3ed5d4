#pragma once
// The join page of the main window: the join list and its three jobs (join,
// verify, and verify's repair). It owns its controls, its menu bar mmPaste
// and the list's pop-up popPaste. The list's controls, menus, status and
// commands are in MainPaste.cpp; the jobs, from their start to their end
// handlers, in MainPasteJobs.cpp.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "Page.h"
#include "PasteListView.h"

class QAction;
class QCollator;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tavrin {
class TPasteListModel;  // ui/PasteListModel.h
class TThread;
}  // namespace tavrin

class TPastePage final : public tavrin::TPage {
  Q_OBJECT
public:
  // `owner` is the main window: the owner of the page's dialogs.
  explicit TPastePage(QWidget* owner);

  // ---- state (window thread only) ----------------------------------------
  std::int64_t FPasteTotal = 0;
  tavrin::TPasteListModel* FPasteModel = nullptr;
  QString FLastAddFolder;  // dlgAdd keeps its last choice

  // ---- controls and menus ---------------------------------------------------
  tavrin::TPasteListView* lvPaste = nullptr;
  QWidget* pnlPaste = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnPaste = nullptr;

  QMenuBar* mmPaste = nullptr;
  QMenu* mnuFilePaste = nullptr;
  QAction* mnuAdd = nullptr;
  QAction* mnuAddSet = nullptr;  // a whole numbered set from one piece
  QAction* mnuDel = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuVerify = nullptr;  // checks the list's pieces against their checksum file
  QAction* mnuCutExit = nullptr;
  QMenu* KS4 = nullptr;
  QAction* mnuUp = nullptr;
  QAction* mnuDown = nullptr;
  QMenu* Help1 = nullptr;
  QAction* SearchforHelpOn1 = nullptr;
  QAction* About1 = nullptr;
  QMenu* popPaste = nullptr;  // the list's context menu: add, add a set, delete, verify

  // ---- the page ---------------------------------------------------------------
  QMenuBar* MenuBar() const override { return mmPaste; }
  void ShowStatus(tavrin::TStatusBar& bar) const override;
  QString StatusDetail(const QFontMetrics& metrics, int width) const override;
  // Files dropped on the page: DropPasteFiles.
  void TakeFiles(const std::vector<std::string>& paths) override;

  // Adds a file at the bottom of the list; a path that is no regular file is
  // skipped without a word. The caller refreshes the status bar.
  void AddPasteFile(const std::string& path);
  // The same for several files, in their order, in one insertion.
  void AddPasteFiles(const std::vector<std::string>& paths);
  // A drop's files on the join page: exactly the files dropped are added, as
  // AddPasteFiles adds them (the set command offers a whole set).
  void DropPasteFiles(const std::vector<std::string>& paths);
  int PasteCount() const;
  void ClearPasteList();  // frees every entry (the window's FormDestroy)
  std::vector<std::string> PastePaths() const;  // every row's path, in the order shown

public slots:
  void btnAddClick();
  void mnuAddSetClick();  // picks one piece, appends its whole numbered set
  // What the set command does with the chosen `piece`: its set's pieces not
  // yet listed are added, the set's rows put in number order, what is
  // missing named.
  void AddSetOf(const std::string& piece);
  void btnDelClick();
  void btnUpClick();
  void btnDownClick();
  void lvPasteColumnClick(int column);
  // The selected rows dragged to stand before row `position`, as one block.
  void lvPasteDragDrop(int position);

  // ---- the jobs: join, verify, and verify's repair (MainPasteJobs.cpp) -------
  void btnPasteClick();
  void mnuVerifyClick();  // checks the pieces without joining

public:
  void StartRepair(std::vector<std::string> paths);
  void PasteThreadTerminate(tavrin::TThread* sender);
  void VerifyThreadTerminate(tavrin::TThread* sender);
  void RepairThreadTerminate(tavrin::TThread* sender);

private:
  // The add dialogs' and the save dialog's filter.
  static constexpr char AllFilesFilter[] = "すべてのファイル(*.*)|*.*";
  void BuildControls();
  void BuildMenus();
  void InitPasteList();
  QString FLastAddName;  // dlgAdd's file-name field, kept between uses
  // The list's compare event: two texts of the sorted column, -1, 0 or +1 in
  // the order of the list's sort state; with `byValue` (the name and
  // extension columns) numbers in the texts count by value.
  int lvPasteCompare(const QCollator& collator, bool byValue, const QString& text1, const QString& text2) const;
  std::vector<bool> SelectedPasteRows() const;
  // After every change of the rows: FPasteTotal from the rows, and the size
  // column fitted to the widest size text.
  void UpdatePasteTotal();
  void FitPasteSizeColumn();
  // The folder column gives way to the size column where both don't fit,
  // down to a least width, and takes its designed width again where they do.
  void FitPasteFolderColumn();
  int FPasteSizeWidth = 0;  // the size column's fitted width
  // The sort arrow on the sorted column while the rows stand in its order.
  void ShowPasteSortArrow(bool inSortOrder);
  // Moves the rows by `order` (order[newRow] == oldRow); the selection
  // follows them and the focus mark keeps its place.
  void ReorderPasteRows(const std::vector<std::size_t>& order, std::vector<bool> selected);
  void MovePasteSelection(bool up);
  void SetPasteCommandsEnabled(bool enabled);  // the twelve join commands, in their order
  tavrin::TJobPage FPasteJob;
  tavrin::TJobPage FVerifyJob;  // the same lock set and dialog as the join
  tavrin::TJobPage FRepairJob;  // verify's repair: the same lock set, its own dialog (修復)
  // After a repair, whole or stopped: the pieces it rebuilt (paths) lose
  // their marks, and those that were missing from the list take their
  // places in it by number; the other marks stay, as their pieces are.
  void TakeRepairedPieces(const std::vector<std::string>& rebuilt);
};
