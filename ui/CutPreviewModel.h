#pragma once
// The split page's preview: the names of the pieces a split would write.
// It keeps only the source path and the piece count and makes each name when
// the view asks for it, so 32767 rows appear at once.

#include <QAbstractListModel>
#include <QIcon>
#include <QSize>
#include <cstdint>
#include <string>

class QFont;

namespace tavrin {

class TCutPreviewModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TCutPreviewModel(QObject* parent = nullptr);

  // Shows `count` names of pieces of `sourcePath` (native path), numbered
  // from `firstNumber` (PiecePlan.h), in one reset.
  void Fill(const std::string& sourcePath, int count, int firstNumber = 0);
  // Shows nothing, in one reset.
  void Clear();

  // The size every row reports (the view uses uniform item sizes); an
  // invalid size lets the delegate decide.
  void SetItemSize(const QSize& size);

  // A text at least as wide in `font` as any name of the list: the last name
  // (its number has the most digits) with every digit of its number replaced by
  // the font's widest digit. Empty when the list is empty.
  QString WidestText(const QFont& font) const;
  QString NameAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  std::string FSourcePath;
  int FCount = 0;
  int FFirstNumber = 0;
  QIcon FIcon;
  QSize FItemSize;
};

}  // namespace tavrin
