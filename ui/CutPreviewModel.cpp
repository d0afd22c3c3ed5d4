#include "CutPreviewModel.h"

#include <QFile>
#include <QFontMetrics>

#include "PiecePlan.h"
#include "Pictures.h"

namespace tavrin {

TCutPreviewModel::TCutPreviewModel(QObject* parent)
    : QAbstractListModel(parent), FIcon(DocumentIcon()) {}

void TCutPreviewModel::Fill(const std::string& sourcePath, int count) {
  beginResetModel();
  FSourcePath = sourcePath;
  FCount = count > 0 ? count : 0;
  FItemSize = QSize();
  endResetModel();
}

void TCutPreviewModel::Clear() {
  beginResetModel();
  FSourcePath.clear();
  FCount = 0;
  FItemSize = QSize();
  endResetModel();
}

void TCutPreviewModel::SetItemSize(const QSize& size) {
  // The view caches the uniform row size; a reset makes it ask again.
  beginResetModel();
  FItemSize = size;
  endResetModel();
}

int TCutPreviewModel::WidestRow(const QFont& font) const {
  if (FCount == 0) return -1;
  const QFontMetrics metrics(font);
  const int zeroWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  bool digitsEven = true;
  for (char digit = '1'; digit <= '9'; ++digit)
    digitsEven = digitsEven && metrics.horizontalAdvance(QLatin1Char(digit)) == zeroWidth;
  // With digits of one width the names only grow where the number gains a
  // digit, so the last row is the widest.
  if (digitsEven) return FCount - 1;
  int widest = 0;
  int widestWidth = -1;
  for (int row = 0; row < FCount; ++row) {
    const int width = metrics.horizontalAdvance(NameAt(row));
    if (width > widestWidth) {
      widestWidth = width;
      widest = row;
    }
  }
  return widest;
}

int TCutPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FCount;
}

QVariant TCutPreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= FCount) return {};
  switch (role) {
    case Qt::DisplayRole:
      return NameAt(index.row());
    case Qt::DecorationRole:
      return FIcon;
    case Qt::SizeHintRole:
      return FItemSize.isValid() ? QVariant(FItemSize) : QVariant();
    default:
      return {};
  }
}

QString TCutPreviewModel::NameAt(int row) const {
  return QFile::decodeName(QByteArray::fromStdString(PieceName(FSourcePath, row)));
}

}  // namespace tavrin
