/*
 * Asks, after a stopped split, whether to delete the whole pieces the worker wrote, and removes
 * them on Yes. When the split spanned disks, only pieces from FFirstPieceOnDisk onward are
 * offered; if none of them are there, the code only shows a notice.
 */
#include "StoppedSplit.h"

#include <QString>

#include "Dialogs.h"
#include "MyThread.h"
#include "text/PathScan.h"
#include "split/SplitEndText.h"
#include "platform/Files.h"

void OfferToDeleteStoppedPieces(const tavrin::TCutThread& worker) {
  using namespace tavrin;
  if (worker.FPieces.empty()) return;
  const auto count = static_cast<std::int64_t>(worker.FPieces.size());
  const std::size_t first = worker.FFirstPieceOnDisk;
  // Example: 5 pieces with first 3 gives 2, so indices 3 and 4 are removed. When first is 0, -1 is
  // passed and the loop removes every piece.
  const std::int64_t onThisDisk = first > 0 ? count - static_cast<std::int64_t>(first) : -1;
  if (onThisDisk == 0) {
    // Every piece went to a disk changed since: nothing here to remove.
    ShowMessageBox(QString::fromStdString(StoppedSplitOnEarlierDisksText(count, worker.FDestFolder)),
                   QStringLiteral("確認"), MB_ICONINFORMATION | MB_OK);
    return;
  }
  const std::string text = StoppedSplitQuestion(count, worker.FDestFolder, onThisDisk);
  const int answer = ShowMessageBox(QString::fromStdString(text), QStringLiteral("確認"),
                                    MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  const std::string folder = WithTrailingSeparator(worker.FDestFolder);
  for (std::size_t i = first; i < worker.FPieces.size(); ++i) {
    try {
      os::RemoveFile(folder + worker.FPieces[i]);
    } catch (const os::TFileError& e) {
      ShowError(QString::fromUtf8(e.what()));
      // The first failed removal ends the loop, so later pieces stay on disk.
      return;
    }
  }
}
