/*
 * Keeps the join list's rows as owned TPasteRow objects and reports every change to views through
 * Qt's model signals. Append inserts at the bottom in one step. RemoveRows either removes runs of
 * flagged rows from the bottom up or compacts the vector in one reset. Reorder permutes the rows
 * and remaps persistent indexes so the selection follows them. Each of these clears the row marks
 * first; SetMarks matches marks to rows by path. Tag returns to 0 whenever the list becomes empty.
 */
#include "PasteListModel.h"
#include "NativePath.h"

#include <QFile>
#include <map>

#include "PasteListView.h"
#include "Pictures.h"

namespace tavrin {

namespace {

// Indexed by TColumn, so the order must match ColName through ColSize; headerData reads them as
// UTF-8.
const char* const ColumnCaptions[TPasteListModel::ColumnCount] = {
    "ファイル名", "拡張子", "フォルダ名", "サイズ"};

}  // namespace

TPasteListModel::TPasteListModel(QObject* parent) : QAbstractTableModel(parent), FIcon(DocumentIcon()) {}

void TPasteListModel::Append(std::vector<TPasteRow> rows) {
  // An empty append returns before clearing marks, so the marks survive it.
  if (rows.empty()) return;
  ClearMarks();
  const int first = Count();
  // Example: with 5 rows and 3 appended, rows 5 to 7 are announced.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  for (TPasteRow& row : rows) FRows.push_back(std::make_unique<TPasteRow>(std::move(row)));
  endInsertRows();
}

void TPasteListModel::RemoveRows(const std::vector<bool>& remove) {
  const std::vector<TRowRun> runs = SelectedRuns(remove);
  // With no runs nothing changes, marks included.
  if (runs.empty()) return;
  ClearMarks();
  // A view answers each removal in time linear in the row count, so many
  // scattered runs go in one reset instead.
  if (runs.size() > ManyRuns) {
    beginResetModel();
    std::size_t kept = 0;
    for (std::size_t row = 0; row < FRows.size(); ++row) {
      // One pass keeps the surviving rows in their order; kept never passes row, so no row is
      // overwritten before it is read.
      if (!remove[row]) FRows[kept++] = std::move(FRows[row]);
    }
    FRows.resize(kept);
    if (FRows.empty()) Tag = 0;
    endResetModel();
    return;
  }
  // Each run in one step, from the bottom up, so the runs still to remove
  // keep their row numbers.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    // Example: with runs 2–3 and 7–9, rows 7–9 go first, so rows 2–3 still have their numbers.
    beginRemoveRows(QModelIndex(), static_cast<int>(run->First), static_cast<int>(run->Last));
    FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(run->First),
                FRows.begin() + static_cast<std::ptrdiff_t>(run->Last) + 1);
    endRemoveRows();
  }
  if (FRows.empty()) Tag = 0;
}

void TPasteListModel::Clear() {
  beginResetModel();
  FRows.clear();
  Tag = 0;
  // Set directly: with no rows left, there is no mark to clear through SetMarks.
  FMarked = false;
  endResetModel();
}

void TPasteListModel::Reorder(const std::vector<std::size_t>& order) {
  // A size mismatch or an empty list leaves both the rows and the marks untouched.
  if (order.size() != FRows.size() || FRows.empty()) return;
  ClearMarks();
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  ApplyOrder(FRows, order);
  // inverse maps an old row to its new row; for example, order {2,0,1} moves row 0 to 1, row 1 to
  // 2 and row 2 to 0.
  const std::vector<std::size_t> inverse = InverseOrder(order);
  // Read after layoutAboutToBeChanged, while the indexes still point at the old rows.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    const std::size_t newRow = inverse[static_cast<std::size_t>(index.row())];
    after.push_back(createIndex(static_cast<int>(newRow), index.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TPasteListModel::SetMarks(const std::vector<TMarkedRow>& marks) {
  std::map<std::string, TRowMark> byPath;
  // emplace keeps the first mark given for a path that appears twice.
  for (const TMarkedRow& mark : marks) byPath.emplace(mark.Path, mark.Mark);
  bool any = false;
  for (auto& row : FRows) {
    const auto mark = byPath.find(row->File.Path);
    row->Mark = mark == byPath.end() ? std::nullopt : std::optional<TRowMark>(mark->second);
    any = any || row->Mark.has_value();
  }
  // Nothing is signalled when no row had a mark before and none gets one now.
  if (!any && !FMarked) return;
  FMarked = any;
  // One dataChanged over the whole table, limited to the icon and tooltip roles.
  if (!FRows.empty())
    emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1), {Qt::DecorationRole, Qt::ToolTipRole});
}

void TPasteListModel::ClearMarks() { SetMarks({}); }

QString TPasteListModel::CellText(int row, int column) const {
  const TPasteRow& r = Row(row);
  // The size text is decoded as UTF-8; every other column holds native bytes, which FromNative
  // shows with U+FFFD where the bytes are not UTF-8.
  if (column == ColSize) return QString::fromStdString(PasteSizeText(r.File.Size));
  return FromNative(PasteCellText(r, column));
}

int TPasteListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TPasteListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TPasteListModel::data(const QModelIndex& index, int role) const {
  // Rejects an index whose row is past the end, for example after rows were removed.
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return CellText(index.row(), index.column());
    case Qt::DecorationRole:
      if (index.column() != ColName) return {};
      // The name column's icon is the marked icon while the row has a mark.
      if (const auto& mark = Row(index.row()).Mark) return MarkedDocumentIcon(*mark);
      return FIcon;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      if (const auto& mark = Row(index.row()).Mark) return QString::fromStdString(RowMarkText(*mark));
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == ColSize) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool TPasteListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != ColName || index.row() >= Count())
    return false;
  // Only what the row shows changes; the entry's path and name stay.
  FRows[static_cast<std::size_t>(index.row())]->Caption = ToNative(value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TPasteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(ColumnCaptions[section]);
  if (role == Qt::TextAlignmentRole && section == ColSize)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TPasteListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;  // between rows and below the last
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
  if (index.column() == ColName) f |= Qt::ItemIsEditable;
  return f;
}

QStringList TPasteListModel::mimeTypes() const { return {QString::fromLatin1(TPasteListView::RowsFormat)}; }

// Only moves are offered; the view accepts its own drop as a copy, so Qt removes no rows after the
// drag.
Qt::DropActions TPasteListModel::supportedDropActions() const { return Qt::MoveAction; }

}  // namespace tavrin
