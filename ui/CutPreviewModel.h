#pragma once
// The split page's preview: the names of the pieces a split would write.
// It keeps only the source path and the piece count and makes each name when
// the view asks for it, so 32767 rows appear at once.

#include <QAbstractListModel>
#include <QIcon>
#include <QSize>
#include <cstdint>
#include <string>

namespace tavrin {

class TCutPreviewModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TCutPreviewModel(QObject* parent = nullptr);

  // Shows `count` names of pieces of `sourcePath` (native path), in one reset.
  void Fill(const std::string& sourcePath, int count);
  // Shows nothing, in one reset.
  void Clear();

  // The size every row reports (the view uses uniform item sizes); an
  // invalid size lets the delegate decide.
  void SetItemSize(const QSize& size);

  // Row of the widest name in `font`, or -1 when the list is empty. Names of
  // one source differ only in their number, so only the rows where the number
  // gains a digit, and the last row, can be the widest; all are measured when
  // the font's digits differ in width.
  int WidestRow(const QFont& font) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const std::string& SourcePath() const { return FSourcePath; }

private:
  QString NameAt(int row) const;

  std::string FSourcePath;
  int FCount = 0;
  QIcon FIcon;
  QSize FItemSize;
};

}  // namespace tavrin
