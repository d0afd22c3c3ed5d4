/*
 * Serves piece names to a list view on demand. Fill and Clear store only the source path, the
 * count and the first number; data() builds each name through PieceName when the view asks.
 * SetItemSize and WidestText let the view give every row the same size without measuring each
 * name.
 */
#include "CutPreviewModel.h"
#include "NativePath.h"

#include <QFile>
#include <QFontMetrics>

#include "split/PiecePlan.h"
#include "Pictures.h"

namespace tavrin {

TCutPreviewModel::TCutPreviewModel(QObject* parent)
    : QAbstractListModel(parent), FIcon(DocumentIcon()) {}

void TCutPreviewModel::Fill(const std::string& sourcePath, int count, int firstNumber) {
  beginResetModel();
  FSourcePath = sourcePath;
  FFirstNumber = firstNumber;
  // A negative count shows no rows rather than a negative row count.
  FCount = count > 0 ? count : 0;
  // Each fill drops the row size, so rows report no size hint until SetItemSize is called again.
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

QString TCutPreviewModel::WidestText(const QFont& font) const {
  if (FCount == 0) return {};
  const QFontMetrics metrics(font);
  // Finds the digit with the largest advance in this font, since digits need not be equally wide.
  QChar widestDigit = QLatin1Char('0');
  for (char digit = '1'; digit <= '9'; ++digit)
    if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit))
      widestDigit = QLatin1Char(digit);
  // The number is the run of digits after the name's last dot.
  QString text = NameAt(FCount - 1);
  // Walks back over the trailing digits only. Example: a name ending ".123" with '8' widest
  // becomes ".888". A name not ending in a digit comes back unchanged.
  for (qsizetype i = text.size() - 1; i >= 0 && text[i].isDigit(); --i) text[i] = widestDigit;
  return text;
}

int TCutPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FCount;
}

QVariant TCutPreviewModel::data(const QModelIndex& index, int role) const {
  // Rows outside 0..FCount-1 get an empty QVariant.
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
  return FromNative(PieceName(FSourcePath, row, FFirstNumber));
}

}  // namespace tavrin
