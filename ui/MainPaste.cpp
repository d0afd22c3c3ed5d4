// The join page's list: its controls and menus, its status, its rows and
// the commands that change them (add, remove, move, sort, drag, the set
// command). The jobs are in MainPasteJobs.cpp.

#include "MainPaste.h"

#include <algorithm>

#include <QAction>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTreeView>
#include <set>
#include <string_view>

#include "Dialogs.h"
#include "workers/JobChecks.h"
#include "sets/MyData.h"
#include "NativePath.h"
#include "NowPaste.h"
#include "NowRepair.h"
#include "sets/NumberedSet.h"
#include "checks/ChecksumSource.h"
#include "text/NumberOrder.h"
#include "PageParts.h"
#include "join/PasteList.h"
#include "PasteListModel.h"
#include "PasteListView.h"
#include "text/PathScan.h"
#include "join/SetCommand.h"
#include "Pictures.h"
#include "platform/Os.h"
#include "StatusBar.h"

using namespace tavrin;

namespace {

// The join list's text order: the user's locale, without regard to case.
QCollator ListCollator() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

bool IsIdentityOrder(const std::vector<std::size_t>& order) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != i) return false;
  return true;
}

std::u16string_view View(QStringView text) { return {text.utf16(), static_cast<std::size_t>(text.size())}; }

// The list's order with numbers counted by value ("data.999" before
// "data.1000"). The digits are compared here, not by the collator: under the
// C locale Qt's collator compares plain text and ignores its numeric mode.
int CompareByValue(const QCollator& collator, const QString& text1, const QString& text2) {
  return CompareNumbersByValue(View(text1), View(text2), [&collator](std::u16string_view a, std::u16string_view b) {
    return collator.compare(QStringView(a.data(), static_cast<qsizetype>(a.size())),
                            QStringView(b.data(), static_cast<qsizetype>(b.size())));
  });
}

bool IsJoinablePath(const std::string& path) { return IsJoinable(os::KindOf(path)); }

// The columns' widths as designed: name, extension, folder, size. They are
// the starting widths; the folder column gives way down to FolderLeast, and
// the name column takes any room beyond them.
constexpr int DesignedWidths[TPasteListModel::ColumnCount] = {110, 50, 180, 70};
constexpr int FolderLeast = 40;

}  // namespace

TPastePage::TPastePage(QWidget* owner) : TPage(owner, PicturePaste) {
  setObjectName("tabPaste");
  BuildControls();
  BuildMenus();
  InitPasteList();
  FPasteJob = MakeJobPage(owner, dlgNowPaste, [this](bool enabled) { SetPasteCommandsEnabled(enabled); },
                          [this](TThread* sender) { PasteThreadTerminate(sender); });
  FVerifyJob = MakeJobPage(owner, dlgNowPaste, [this](bool enabled) { SetPasteCommandsEnabled(enabled); },
                           [this](TThread* sender) { VerifyThreadTerminate(sender); });
  FRepairJob = MakeJobPage(owner, dlgNowRepair, [this](bool enabled) { SetPasteCommandsEnabled(enabled); },
                           [this](TThread* sender) { RepairThreadTerminate(sender); });
}

void TPastePage::BuildControls() {
  QHBoxLayout* layout = NewPageLayout(this);
  lvPaste = AddPageList<TPasteListView>(*layout, "lvPaste", QStringLiteral("結合するファイル"));
  auto* panel = AddButtonPanel(*layout, "pnlPaste");
  pnlPaste = panel;
  btnAdd = panel->AddButton(QStringLiteral("追加(&A)..."), "btnAdd", 0, this, &TPastePage::btnAddClick);
  btnDel = panel->AddButton(QStringLiteral("削除(&E)"), "btnDel", 28, this, &TPastePage::btnDelClick);
  btnUp = panel->AddButton(QStringLiteral("上へ移動(&U)"), "btnUp", 56, this, &TPastePage::btnUpClick);
  btnDown = panel->AddButton(QStringLiteral("下へ移動(&D)"), "btnDown", 84, this, &TPastePage::btnDownClick);
  btnPaste = panel->AddButton(QStringLiteral("実行(&G)..."), "btnPaste", ExecuteTop, this, &TPastePage::btnPasteClick);
  SetTabOrder({lvPaste, btnAdd, btnDel, btnUp, btnDown, btnPaste});
  connect(lvPaste->header(), &QHeaderView::sectionClicked, this, &TPastePage::lvPasteColumnClick);
  connect(lvPaste, &TPasteListView::SelectionDropped, this, &TPastePage::lvPasteDragDrop);
}

void TPastePage::BuildMenus() {
  mmPaste = NewPageMenuBar(Owner(), "mmPaste");
  mnuFilePaste = AddMenu(mmPaste, QStringLiteral("ファイル(&F)"), "mnuFilePaste");
  mnuAdd = AddItem(mnuFilePaste, QStringLiteral("追加(&A)..."), "mnuAdd", QKeySequence(Qt::CTRL | Qt::Key_A));
  mnuAddSet = AddItem(mnuFilePaste, QStringLiteral("連番ファイルを追加(&S)..."), "mnuAddSet");
  mnuDel = AddItem(mnuFilePaste, QStringLiteral("削除(&D)"), "mnuDel", QKeySequence(Qt::Key_Delete));
  AddSeparator(mnuFilePaste, "N5");
  mnuPaste = AddItem(mnuFilePaste, QStringLiteral("実行(&G)..."), "mnuPaste", QKeySequence(Qt::CTRL | Qt::Key_G));
  mnuVerify = AddItem(mnuFilePaste, QStringLiteral("検証(&V)..."), "mnuVerify");
  AddSeparator(mnuFilePaste, "N1");
  mnuCutExit = AddItem(mnuFilePaste, QStringLiteral("終了(&X)"), "mnuCutExit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  KS4 = AddMenu(mmPaste, QStringLiteral("並び換え(&R)"), "KS4");
  mnuUp = AddItem(KS4, QStringLiteral("上へ移動(&F)"), "mnuUp", QKeySequence(Qt::CTRL | Qt::Key_Up));
  mnuDown = AddItem(KS4, QStringLiteral("下へ移動(&B)"), "mnuDown", QKeySequence(Qt::CTRL | Qt::Key_Down));

  const THelpItems help = AddHelpMenu(mmPaste, "Help1", "SearchforHelpOn1", "N6", "About1");
  Help1 = help.Menu;
  SearchforHelpOn1 = help.SearchforHelpOn;
  About1 = help.About;

  // The join list's context menu shares the menu's commands (and so their
  // lock); a hidden pop-up adds no shortcut of its own.
  popPaste = new QMenu(this);
  popPaste->setObjectName("popPaste");
  popPaste->setAccessibleName(QStringLiteral("結合するファイルのメニュー"));
  popPaste->addAction(mnuAdd);
  popPaste->addAction(mnuAddSet);
  AddSeparator(popPaste, "N9");
  popPaste->addAction(mnuDel);
  popPaste->addAction(mnuVerify);

  connect(mnuAdd, &QAction::triggered, this, &TPastePage::btnAddClick);
  connect(mnuAddSet, &QAction::triggered, this, &TPastePage::mnuAddSetClick);
  lvPaste->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvPaste, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& where) { popPaste->popup(lvPaste->viewport()->mapToGlobal(where)); });
  connect(mnuDel, &QAction::triggered, this, &TPastePage::btnDelClick);
  connect(mnuPaste, &QAction::triggered, this, &TPastePage::btnPasteClick);
  connect(mnuVerify, &QAction::triggered, this, &TPastePage::mnuVerifyClick);
  connect(mnuCutExit, &QAction::triggered, this, &TPastePage::ExitRequested);
  connect(mnuUp, &QAction::triggered, this, &TPastePage::btnUpClick);
  connect(mnuDown, &QAction::triggered, this, &TPastePage::btnDownClick);
  connect(SearchforHelpOn1, &QAction::triggered, this, &TPastePage::HelpRequested);
  connect(About1, &QAction::triggered, this, &TPastePage::AboutRequested);
}

// ---- the page's status ------------------------------------------------------

void TPastePage::ShowStatus(TStatusBar& bar) const {
  bar.SetPanelWidth(1, 80);
  bar.SetPanelText(1, QString::fromStdString(CommaStr(PasteCount())) + QStringLiteral(" ファイル"));
  const QString total = StatusDetail(QFontMetrics(bar.font()), bar.Panel(2)->width());
  bar.SetPanelText(2, total);
  bar.Panel(2)->setAccessibleName(total);
  bar.Panel(2)->setAccessibleDescription(QString());
}

// The total as it is, whatever the room: the panel clips it.
QString TPastePage::StatusDetail(const QFontMetrics&, int) const {
  return QStringLiteral("ファイルサイズ : ") + QString::fromStdString(CommaStr(FPasteTotal)) + QStringLiteral("バイト");
}

void TPastePage::TakeFiles(const std::vector<std::string>& paths) { DropPasteFiles(paths); }

void TPastePage::InitPasteList() {
  FPasteModel = new TPasteListModel(this);
  lvPaste->setModel(FPasteModel);
  lvPaste->setRootIsDecorated(false);
  lvPaste->setItemsExpandable(false);
  lvPaste->setUniformRowHeights(true);  // keeps 10,000 rows quick
  lvPaste->setSortingEnabled(false);    // only a header click sorts
  lvPaste->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvPaste->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvPaste->setAllColumnsShowFocus(true);
  // The name column is edited in place: a click on a selected row, or F2.
  lvPaste->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  lvPaste->setIconSize(QSize(16, 16));
  // A folder column that gives way shows both ends of its paths.
  lvPaste->setTextElideMode(Qt::ElideMiddle);

  // The selection stays marked while a button has the focus.
  QPalette palette = lvPaste->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  lvPaste->setPalette(palette);

  QHeaderView* header = lvPaste->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setSortIndicatorShown(false);
  // The size column is fitted to its texts whenever the rows change
  // (FitPasteSizeColumn); as the last column it stretches over any room left.
  for (int column = 0; column < TPasteListModel::ColumnCount; ++column)
    header->resizeSection(column, DesignedWidths[column]);
  header->setStretchLastSection(true);
  FitPasteSizeColumn();
  connect(lvPaste, &TPasteListView::ViewportResized, this, [this] { FitPasteFolderColumn(); });
  // A name edited in place may stand out of the name column's order.
  connect(FPasteModel, &QAbstractItemModel::dataChanged, this, [this] {
    if (lvPaste->header()->sortIndicatorSection() == TPasteListModel::ColName) ShowPasteSortArrow(false);
  });
}

void TPastePage::AddPasteFile(const std::string& path) { AddPasteFiles({path}); }

// A drop adds exactly the files dropped; the set command offers a whole set.
void TPastePage::DropPasteFiles(const std::vector<std::string>& paths) { AddPasteFiles(paths); }

void TPastePage::AddPasteFiles(const std::vector<std::string>& paths) {
  std::vector<TPasteRow> rows;
  for (const std::string& path : paths) {
    if (!IsJoinablePath(path)) continue;  // folders and vanished paths, silently
    rows.push_back(MakePasteRow(MakePasteFile(path)));
  }
  if (rows.empty()) return;
  FPasteModel->Append(std::move(rows));  // at the bottom, whatever the sort state
  ShowPasteSortArrow(false);
  UpdatePasteTotal();
}

int TPastePage::PasteCount() const { return FPasteModel ? FPasteModel->Count() : 0; }

void TPastePage::ClearPasteList() {
  if (!FPasteModel) return;
  FPasteModel->Clear();
  UpdatePasteTotal();
}

void TPastePage::UpdatePasteTotal() {
  FPasteTotal = PasteTotal(FPasteModel->Rows());
  if (FPasteModel->Tag == 0) ShowPasteSortArrow(false);  // emptied: no sort state left
  FitPasteSizeColumn();
}

void TPastePage::ShowPasteSortArrow(bool inSortOrder) {
  QHeaderView* header = lvPaste->header();
  const int state = FPasteModel->Tag;
  if (!inSortOrder || state == 0) {
    header->setSortIndicatorShown(false);
    return;
  }
  header->setSortIndicator(state > 0 ? state - 1 : ~state, state > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
}

void TPastePage::FitPasteSizeColumn() {
  std::int64_t largest = 0;
  for (const auto& row : FPasteModel->Rows()) largest = std::max(largest, row->File.Size);
  // Every digit is measured as the font's widest one, so that any size with
  // as many digits fits as well. The item view leaves a focus-frame margin
  // and a pixel on each side of a cell's text, and elides what does not fit;
  // one pixel more covers the rounding of the measured width.
  const QFontMetrics metrics(lvPaste->font());
  QChar widestDigit = u'0';
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
    if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit)) widestDigit = QChar(digit);
  }
  QString text = QString::fromStdString(PasteSizeText(largest));
  for (QChar& c : text) {
    if (c.isDigit()) c = widestDigit;
  }
  const int textMargin = lvPaste->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvPaste) + 1;
  QHeaderView* header = lvPaste->header();
  const int width = std::max(metrics.horizontalAdvance(text) + 2 * textMargin + 1,
                             header->sectionSizeHint(TPasteListModel::ColSize));
  // As the stretched last column, this is its least width; it takes any
  // room left beside the others.
  if (width != FPasteSizeWidth) {
    FPasteSizeWidth = width;
    header->resizeSection(TPasteListModel::ColSize, width);
  }
  FitPasteFolderColumn();
}

void TPastePage::FitPasteFolderColumn() {
  const int others = DesignedWidths[TPasteListModel::ColName] + DesignedWidths[TPasteListModel::ColExt];
  const int room = lvPaste->viewport()->width() - others - FPasteSizeWidth;
  const int width = std::clamp(room, FolderLeast, DesignedWidths[TPasteListModel::ColFolder]);
  QHeaderView* header = lvPaste->header();
  if (header->sectionSize(TPasteListModel::ColFolder) != width) header->resizeSection(TPasteListModel::ColFolder, width);
  // Room beyond the starting widths goes to the names, which tell the rows
  // apart ("夏休み旅行.000" and "夏休み旅行2.000"), not to the size column.
  const int name = DesignedWidths[TPasteListModel::ColName] + std::max(0, room - width);
  if (header->sectionSize(TPasteListModel::ColName) != name) header->resizeSection(TPasteListModel::ColName, name);
}

std::vector<std::string> TPastePage::PastePaths() const {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(PasteCount()));
  for (const auto& row : FPasteModel->Rows()) paths.push_back(row->File.Path);
  return paths;
}

std::vector<bool> TPastePage::SelectedPasteRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(PasteCount()), false);
  const QItemSelectionModel* selection = lvPaste->selectionModel();
  if (!selection) return selected;
  for (const QItemSelectionRange& range : selection->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) selected[static_cast<std::size_t>(row)] = true;
  }
  return selected;
}

void TPastePage::btnAddClick() {
  TFileDialogOptions options;
  options.Title = QStringLiteral("結合するファイルを追加する");
  options.Filter = QString::fromUtf8(AllFilesFilter);
  options.MultiSelect = true;
  options.InitialDir = FLastAddFolder;
  options.FileName = FLastAddName;
  const QStringList files = ShowOpenDialog(options);
  if (files.isEmpty()) return;  // Cancel: nothing changes, not even the status bar

  const QFileInfo first(files.front());
  FLastAddFolder = first.absolutePath();
  FLastAddName = first.fileName();
  // Files chosen together go in by name, numbers by value: the dialog's own
  // order is that of the selection, or text order (data.100, data.1000 ...).
  std::vector<std::string> paths = TakeChosenPaths(files);
  const QCollator collator = ListCollator();
  std::vector<QString> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(FromNative(FileNamePart(path)));
  const std::vector<std::size_t> order =
      SortOrder(names.size(), [&](std::size_t a, std::size_t b) { return CompareByValue(collator, names[a], names[b]); });
  ApplyOrder(paths, order);
  AddPasteFiles(paths);
  UpdateStatusBar();
}

void TPastePage::mnuAddSetClick() {
  TFileDialogOptions options;
  options.Title = QStringLiteral("連番ファイルを一つ選択する");
  options.Filter = QString::fromUtf8(AllFilesFilter);
  options.InitialDir = FLastAddFolder;
  const QStringList files = ShowOpenDialog(options);
  if (files.isEmpty()) return;
  FLastAddFolder = QFileInfo(files.front()).absolutePath();
  std::string piece;
  if (!TakeChosenPath(files.front(), piece)) return;
  AddSetOf(piece);
}

void TPastePage::AddSetOf(const std::string& piece) {
  // The set's pieces not yet in the list, up to the first gap; with the set's
  // .sha256 beside it, the pieces it names. What is missing is named.
  const std::vector<std::string> named = SetNamesFromSha256(piece, *FSystem);
  const TSetAddition set = NumberedSetAddition(piece, PastePaths(), IsJoinablePath, named);
  AddPasteFiles(set.Add);
  // The set's rows, old and new, in number order where its first row stood.
  const std::vector<std::size_t> order = SetInNumberOrder(PastePaths(), piece, set.Add);
  if (!IsIdentityOrder(order)) {
    ShowPasteSortArrow(false);
    ReorderPasteRows(order, SelectedPasteRows());
  }
  UpdateStatusBar();
  if (!set.Missing.empty()) {
    const std::vector<std::string> leftOut = PiecesAfterGap(piece, set.Missing.front(), named, IsJoinablePath);
    ShowMessageBox(QString::fromStdString(SetGapNote(set.Missing, set.Add, leftOut)), QStringLiteral("注意"),
                   MB_ICONWARNING | MB_OK);
  }
}

void TPastePage::TakeRepairedPieces(const std::vector<std::string>& rebuilt) {
  auto refresh = qScopeGuard([this] { UpdateStatusBar(); });
  if (rebuilt.empty()) return;
  // The marks that still hold: those of rows the repair did not rebuild.
  std::set<std::string> rebuiltNames;
  for (const std::string& path : rebuilt) rebuiltNames.insert(FileNamePart(path));
  std::vector<TMarkedRow> marks;
  for (const auto& row : FPasteModel->Rows())
    if (row->Mark && !rebuiltNames.count(FileNamePart(row->File.Path))) marks.push_back({row->File.Path, *row->Mark});
  // A rebuilt piece the list lacked goes in, and the set's rows stand in
  // number order, as the set command leaves them.
  std::set<std::string> listed;
  for (const std::string& path : PastePaths()) listed.insert(FileNamePart(path));
  std::vector<std::string> added;
  for (const std::string& path : rebuilt)
    if (!listed.count(FileNamePart(path))) added.push_back(path);
  if (!added.empty()) {
    AddPasteFiles(added);
    const std::vector<std::size_t> order = SetInNumberOrder(PastePaths(), rebuilt.front(), added);
    if (!IsIdentityOrder(order)) {
      ShowPasteSortArrow(false);
      ReorderPasteRows(order, SelectedPasteRows());
    }
  }
  FPasteModel->SetMarks(marks);
}

void TPastePage::btnDelClick() {
  // The status bar is refreshed even when nothing was selected or a step failed.
  auto refresh = qScopeGuard([this] { UpdateStatusBar(); });
  const std::vector<bool> selected = SelectedPasteRows();
  // Every selected row goes, so the selection is dropped first: the view then
  // has no selected rows to carry through each removal.
  QItemSelectionModel* selection = lvPaste->selectionModel();
  const int currentRow = selection->currentIndex().row();
  selection->clearSelection();
  FPasteModel->RemoveRows(selected);
  UpdatePasteTotal();
  // After a removal in one reset the focus mark comes back near its place.
  if (!selection->currentIndex().isValid() && currentRow >= 0 && PasteCount() > 0)
    selection->setCurrentIndex(FPasteModel->index(std::min(currentRow, PasteCount() - 1), 0),
                               QItemSelectionModel::NoUpdate);
}

// The rows of `selected` as whole-row ranges, one per run.
static QItemSelection RowSelection(const TPasteListModel& model, const std::vector<bool>& selected) {
  QItemSelection selection;
  for (const TRowRun& run : SelectedRuns(selected)) {
    selection.append(QItemSelectionRange(model.index(static_cast<int>(run.First), 0),
                                         model.index(static_cast<int>(run.Last), TPasteListModel::ColumnCount - 1)));
  }
  return selection;
}

void TPastePage::ReorderPasteRows(const std::vector<std::size_t>& order, std::vector<bool> selected) {
  // The selection is taken off while the rows move and put back afterwards:
  // carried through the move, thousands of scattered ranges cost a visible pause.
  QItemSelectionModel* selection = lvPaste->selectionModel();
  const QModelIndex current = selection->currentIndex();
  selection->clearSelection();
  FPasteModel->Reorder(order);
  ApplyOrder(selected, order);
  selection->select(RowSelection(*FPasteModel, selected), QItemSelectionModel::Select);
  if (current.isValid())
    selection->setCurrentIndex(FPasteModel->index(current.row(), current.column()), QItemSelectionModel::NoUpdate);
  const auto top = std::find(selected.begin(), selected.end(), true);
  if (top != selected.end())
    lvPaste->scrollTo(FPasteModel->index(static_cast<int>(top - selected.begin()), 0), QAbstractItemView::EnsureVisible);
}

void TPastePage::MovePasteSelection(bool up) {
  const std::vector<bool> selected = SelectedPasteRows();
  if (std::find(selected.begin(), selected.end(), true) == selected.end()) return;  // nothing selected: nothing at all
  std::vector<bool> flags = selected;
  const std::vector<std::size_t> order = up ? MoveUpOrder(flags) : MoveDownOrder(flags);
  if (!IsIdentityOrder(order)) ShowPasteSortArrow(false);
  ReorderPasteRows(order, selected);
}

void TPastePage::lvPasteDragDrop(int position) {
  const std::vector<bool> selected = SelectedPasteRows();
  if (std::find(selected.begin(), selected.end(), true) == selected.end()) return;
  const std::vector<std::size_t> order = MoveSelectionOrder(selected, static_cast<std::size_t>(std::max(position, 0)));
  if (IsIdentityOrder(order)) return;
  ShowPasteSortArrow(false);
  ReorderPasteRows(order, selected);
}

void TPastePage::btnUpClick() { MovePasteSelection(true); }

void TPastePage::btnDownClick() { MovePasteSelection(false); }

int TPastePage::lvPasteCompare(const QCollator& collator, bool byValue, const QString& text1,
                             const QString& text2) const {
  const int result = byValue ? CompareByValue(collator, text1, text2) : collator.compare(text1, text2);
  return CompareForSortState(result, FPasteModel->Tag);
}

void TPastePage::lvPasteColumnClick(int column) {
  if (column < 0 || column >= TPasteListModel::ColumnCount) return;
  // An empty list has no order, and keeps no sort state for the next one.
  if (PasteCount() == 0) {
    ShowPasteSortArrow(false);
    return;
  }
  FPasteModel->Tag = NextSortState(FPasteModel->Tag, column);

  // The user's locale, without regard to case; numbers by value in the name
  // and extension columns (the folder and the size text sort as text). Each
  // text is made once.
  const QCollator collator = ListCollator();
  const bool byValue = column == TPasteListModel::ColName || column == TPasteListModel::ColExt;
  const int count = FPasteModel->Count();
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) keys.push_back(FPasteModel->CellText(row, column));

  const std::vector<std::size_t> order = SortOrder(keys.size(), [&](std::size_t a, std::size_t b) {
    return lvPasteCompare(collator, byValue, keys[a], keys[b]);
  });
  // Selected rows stay selected and the focus mark goes with its row; the
  // selection is put back afterwards rather than carried (see the moves).
  std::vector<bool> selected = SelectedPasteRows();
  ApplyOrder(selected, order);
  QItemSelectionModel* selection = lvPaste->selectionModel();
  selection->clearSelection();
  FPasteModel->Reorder(order);
  selection->select(RowSelection(*FPasteModel, selected), QItemSelectionModel::Select);
  ShowPasteSortArrow(true);
}

// The lock set, in the order it is disabled and enabled again.
void TPastePage::SetPasteCommandsEnabled(bool enabled) {
  for (QAction* action : {mnuAdd, mnuAddSet, mnuDel, mnuUp, mnuDown, mnuPaste, mnuVerify}) action->setEnabled(enabled);
  for (QPushButton* button : {btnAdd, btnDel, btnUp, btnDown, btnPaste}) button->setEnabled(enabled);
  SetBusy(!enabled);
  lvPaste->setDragEnabled(enabled);  // rows are not dragged while a join runs
}
