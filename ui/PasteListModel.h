#pragma once
// The rows of the join list lvPaste. Each row owns its TPasteFile; the view
// shows the row's caption (editable in place), extension, folder and size text.
// Reordering keeps the view's selection and persistent indexes on the moved
// rows, and every operation is linear in the row count, so 10,000 rows stay
// quick.

#include <QAbstractTableModel>
#include <QIcon>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "join/PasteList.h"

namespace tavrin {

class TPasteListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn { ColName = 0, ColExt = 1, ColFolder = 2, ColSize = 3, ColumnCount = 4 };

  explicit TPasteListModel(QObject* parent = nullptr);

  // The sort state of the list: 0 not sorted, c + 1 ascending by column c,
  // ~c descending by column c. A column click changes it, and it goes back to
  // 0 whenever the list becomes empty: a new list's first sort is ascending.
  int Tag = 0;

  int Count() const { return static_cast<int>(FRows.size()); }
  const TPasteRow& Row(int row) const { return *FRows[static_cast<std::size_t>(row)]; }
  const TPasteRows& Rows() const { return FRows; }

  // Appends rows at the bottom, in one insertion.
  void Append(std::vector<TPasteRow> rows);
  // Removes every row whose flag is set (flags in row order, one per row).
  // More than ManyRuns separate runs of rows go in one model reset, which
  // drops the views' selection and current index.
  static constexpr std::size_t ManyRuns = 16;
  void RemoveRows(const std::vector<bool>& remove);
  // Removes every row.
  void Clear();
  // Rearranges the rows: order[newRow] == oldRow. Persistent indexes (the
  // view's selection, its current index) follow their rows.
  void Reorder(const std::vector<std::size_t>& order);

  // Marks the rows named in `marks` (by path) and clears every other mark.
  // Adding, removing or moving rows clears them all: they told of the list
  // as it was checked.
  void SetMarks(const std::vector<TMarkedRow>& marks);
  void ClearMarks();

  // Texts as shown, per column (the size column: "1,234バイト").
  QString CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Rows are dragged only within their list (TPasteListView), and dropped
  // between rows.
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override;

private:
  TPasteRows FRows;
  QIcon FIcon;
  bool FMarked = false;  // some row has a mark
};

}  // namespace tavrin
