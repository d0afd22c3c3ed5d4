// The join page: the join list and the join job.

#include <algorithm>

#include <QAction>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTreeView>
#include <string_view>

#include "Dialogs.h"
#include "JobChecks.h"
#include "Main.h"
#include "MyData.h"
#include "MyThread.h"
#include "NativePath.h"
#include "NumberOrder.h"
#include "NumberedSet.h"
#include "PathScan.h"
#include "platform/Os.h"
#include "PasteList.h"
#include "PasteListModel.h"
#include "ProgressDialog.h"
#include "WindowThread.h"

using namespace tavrin;

namespace {

const char* const AllFilesFilter = "すべてのファイル(*.*)|*.*";

// The join list's text order: the user's locale, without regard to case.
QCollator ListCollator() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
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

}  // namespace

void TfrmMain::InitPastePage() {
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
  const int widths[TPasteListModel::ColumnCount] = {110, 50, 180, 70};
  for (int column = 0; column < TPasteListModel::ColumnCount; ++column)
    header->resizeSection(column, widths[column]);
  header->setStretchLastSection(true);
  FitPasteSizeColumn();
  // Main.cpp connects the header's clicks to lvPasteColumnClick and the
  // buttons and menu items to their handlers.
}

void TfrmMain::AddPasteFile(const std::string& path) { AddPasteFiles({path}); }

void TfrmMain::DropPasteFiles(const std::vector<std::string>& paths) {
  if (paths.size() == 1 && PasteCount() == 0 && IsJoinablePath(paths.front())) {
    const std::vector<std::string> set = NumberedSet(paths.front(), IsJoinablePath);
    if (set.size() > 1) {
      const QString question = QStringLiteral("連番ファイル「%1」～「%2」をすべて追加しますか。")
                                   .arg(FromNative(FileNamePart(set.front())), FromNative(FileNamePart(set.back())));
      if (ShowMessageBox(question, QStringLiteral("確認"), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        AddPasteFiles(set);
        return;
      }
    }
  }
  AddPasteFiles(paths);
}

void TfrmMain::AddPasteFiles(const std::vector<std::string>& paths) {
  std::vector<TPasteRow> rows;
  for (const std::string& path : paths) {
    if (!IsJoinablePath(path)) continue;  // folders and vanished paths, silently
    rows.push_back(MakePasteRow(MakePasteFile(path)));
  }
  FPasteModel->Append(std::move(rows));  // at the bottom, whatever the sort state
  UpdatePasteTotal();
}

int TfrmMain::PasteCount() const { return FPasteModel ? FPasteModel->Count() : 0; }

void TfrmMain::ClearPasteList() {
  if (!FPasteModel) return;
  FPasteModel->Clear();
  UpdatePasteTotal();
}

void TfrmMain::UpdatePasteTotal() {
  FPasteTotal = PasteTotal(FPasteModel->Rows());
  FitPasteSizeColumn();
}

void TfrmMain::FitPasteSizeColumn() {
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
}

std::vector<std::string> TfrmMain::PastePaths() const {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(PasteCount()));
  for (const auto& row : FPasteModel->Rows()) paths.push_back(row->File.Path);
  return paths;
}

std::vector<bool> TfrmMain::SelectedPasteRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(PasteCount()), false);
  const QItemSelectionModel* selection = lvPaste->selectionModel();
  if (!selection) return selected;
  for (const QItemSelectionRange& range : selection->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) selected[static_cast<std::size_t>(row)] = true;
  }
  return selected;
}

void TfrmMain::btnAddClick() {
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

void TfrmMain::mnuAddSetClick() {
  TFileDialogOptions options;
  options.Title = QStringLiteral("連番ファイルを一つ選択する");
  options.Filter = QString::fromUtf8(AllFilesFilter);
  options.InitialDir = FLastAddFolder;
  const QStringList files = ShowOpenDialog(options);
  if (files.isEmpty()) return;
  FLastAddFolder = QFileInfo(files.front()).absolutePath();
  std::string piece;
  if (!TakeChosenPath(files.front(), piece)) return;
  // The whole run from .000 (or .001) to the first gap; a file that is no
  // numbered piece goes in alone, as the add command would take it.
  AddPasteFiles(NumberedSet(piece, IsJoinablePath));
  UpdateStatusBar();
}

void TfrmMain::btnDelClick() {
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

void TfrmMain::MovePasteSelection(bool up) {
  std::vector<bool> selected = SelectedPasteRows();
  const auto firstSelected = std::find(selected.begin(), selected.end(), true);
  if (firstSelected == selected.end()) return;  // nothing selected: nothing at all

  // The selection follows the moved rows and the focus mark keeps its place.
  // The selection is taken off while the rows move and put back afterwards:
  // carried through the move, thousands of scattered ranges cost a visible pause.
  QItemSelectionModel* selection = lvPaste->selectionModel();
  const QModelIndex current = selection->currentIndex();
  selection->clearSelection();
  FPasteModel->Reorder(up ? MoveUpOrder(selected) : MoveDownOrder(selected));
  selection->select(RowSelection(*FPasteModel, selected), QItemSelectionModel::Select);
  if (current.isValid())
    selection->setCurrentIndex(FPasteModel->index(current.row(), current.column()), QItemSelectionModel::NoUpdate);

  const auto top = std::find(selected.begin(), selected.end(), true);
  const int topRow = static_cast<int>(top - selected.begin());
  lvPaste->scrollTo(FPasteModel->index(topRow, 0), QAbstractItemView::EnsureVisible);
}

void TfrmMain::btnUpClick() { MovePasteSelection(true); }

void TfrmMain::btnDownClick() { MovePasteSelection(false); }

int TfrmMain::lvPasteCompare(const QCollator& collator, bool byValue, const QString& text1,
                             const QString& text2) const {
  const int result = byValue ? CompareByValue(collator, text1, text2) : collator.compare(text1, text2);
  return CompareForSortState(result, FPasteModel->Tag);
}

void TfrmMain::lvPasteColumnClick(int column) {
  if (column < 0 || column >= TPasteListModel::ColumnCount) return;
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
}

// The lock set, in the order it is disabled and enabled again.
void TfrmMain::SetPasteCommandsEnabled(bool enabled) {
  for (QAction* action : {mnuAdd, mnuAddSet, mnuDel, mnuUp, mnuDown, mnuPaste}) action->setEnabled(enabled);
  for (QPushButton* button : {btnAdd, btnDel, btnUp, btnDown, btnPaste}) button->setEnabled(enabled);
}

void TfrmMain::btnPasteClick() {
  // The rows as they are now: the boxes and the save dialog below are modal,
  // so the list cannot change before the worker takes its copy.
  std::vector<std::string> paths = PastePaths();
  const TJobCheck check = CheckPasteFiles(paths, *FSystem);
  if (check != TJobCheck::Ready) {
    ShowJobCheck(check);
    return;
  }

  TFileDialogOptions options;  // dlgPaste: no title
  options.Filter = QString::fromUtf8(AllFilesFilter);
  options.OverwritePrompt = true;
  // Every row a piece of one numbered set: the name it was split from, in the
  // set's folder, is proposed, if the dialog can show both exactly. Otherwise
  // no folder and an empty name.
  const auto showsExactly = [](const std::string& native) {
    std::string again;
    return NativeFromShown(FromNative(native), again);
  };
  const TSetOrigin origin = CommonSetOrigin(paths);
  if (!origin.Name.empty() && showsExactly(origin.Name) && showsExactly(origin.Folder)) {
    options.InitialDir = FromNative(origin.Folder);
    options.FileName = FromNative(origin.Name);
  }
  const QString chosen = ShowSaveDialog(options);
  if (chosen.isEmpty()) return;
  std::string target;
  if (!TakeChosenPath(chosen, target)) return;

  StartJob(FPasteJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TPasteThread>(WindowThread());
    worker->FTargetFile = target;
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    // The worker's own copy of the paths, in the order shown: later changes
    // of the list never reach it.
    worker->FFiles = std::move(paths);
    return worker;
  });
}

void TfrmMain::PasteThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TPasteThread*>(sender);
  EndJob(FPasteJob, [this, worker] {
    if (worker->FSucceeded) {
      ShowMessageBox(QStringLiteral("ファイルの結合か完了しました。"), QStringLiteral("確認"),
                     MB_ICONINFORMATION | MB_OK);
      auto refresh = qScopeGuard([this] { UpdateStatusBar(); });
      ClearPasteList();  // every row, those added during the join included
    } else {
      // A failure the worker had no message for (a source that could not be
      // read, a target that could not be replaced) ended it: its cause first.
      if (!worker->FatalError().empty()) ShowError(QString::fromStdString(worker->FatalError()));
      ShowMessageBox(QStringLiteral("ファイルの結合を行いませんでした。"), QStringLiteral("注意"),
                     MB_ICONWARNING | MB_OK);
    }
  });
}
