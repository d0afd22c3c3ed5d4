// The split page: preview, source, piece sizes, the split job and its batch file.

#include <QAbstractItemDelegate>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <exception>
#include <memory>

#include "BatchText.h"
#include "CutPreviewModel.h"
#include "Dialogs.h"
#include "FileSize.h"
#include "Fonts.h"
#include "JobChecks.h"
#include "Main.h"
#include "MyData.h"
#include "MyThread.h"
#include "NativePath.h"
#include "PathScan.h"
#include "PiecePlan.h"
#include "ProgressDialog.h"
#include "WindowThread.h"

using namespace tavrin;

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCaptionNotice = "注意";
const char* const kCaptionConfirm = "確認";

}  // namespace

void TfrmMain::InitCutPage() {
  FCutModel = new TCutPreviewModel(lvCut);
  lvCut->setModel(FCutModel);
  // Every row has the same size, so the view lays out 32767 rows at once.
  lvCut->setUniformItemSizes(true);
  lvCut->setIconSize(QSize(16, 16));
  lvCut->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCut->setFont(WindowFont());  // its own font object, same face and size

  // The buttons, menu items and size menus are connected by the shell.
}

// ---- source and preview ---------------------------------------------------

void TfrmMain::SetCutSource(const std::string& path) {
  // FileSizeOf gives 0 for an empty file, a folder and a vanished name alike.
  if (FileSizeOf(path) == 0) {
    ShowMessageBox(Text("ファイルサイズが0バイトなので分割することができません。"),
                   Text(kCaptionNotice), MB_ICONWARNING | MB_OK);
    return;
  }
  FSourceFile = path;
  UpdateCutList();
  UpdateStatusBar();
}

void TfrmMain::UpdateCutList() {
  if (FSplitSize <= 0) return;
  FCutModel->Clear();
  const std::int64_t count = PieceCount(FileSizeOf(FSourceFile), FSplitSize);
  if (count > MaxPreviewPieces) {
    ShowError(Text("32768以上には分割できません。"));
    return;
  }
  FCutModel->Fill(FSourceFile, static_cast<int>(count));

  // Fit the one column to the longest name, once per fill: the last row's
  // size, widened to the widest text any row can have.
  if (count == 0) return;
  const int last = static_cast<int>(count - 1);
  QStyleOptionViewItem option;
  option.initFrom(lvCut);
  option.font = lvCut->font();
  option.decorationSize = lvCut->iconSize();
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  QSize size = lvCut->itemDelegate()->sizeHint(option, FCutModel->index(last));
  const QFontMetrics metrics(option.font);
  size.rwidth() += metrics.horizontalAdvance(FCutModel->WidestText(option.font)) -
                   metrics.horizontalAdvance(FCutModel->NameAt(last));
  FCutModel->SetItemSize(size);
}

void TfrmMain::btnCutOpenClick() {
  TFileDialogOptions dlgCut;
  dlgCut.Title = Text("分割するファイルを選択する");
  dlgCut.Filter = Text("すべてのファイル(*.*)|*.*");
  dlgCut.FileName = FLastCutName;
  const QStringList chosen = ShowOpenDialog(dlgCut);
  if (chosen.isEmpty()) return;
  FLastCutName = chosen.first();
  std::string source;
  if (!TakeChosenPath(FLastCutName, source)) return;  // never another file of a look-alike name
  SetCutSource(source);
}

// ---- piece size -------------------------------------------------------------

void TfrmMain::btnCutSizeClick() {
  // Pops up under the button, at its lower-left corner; aboutToShow sets the marks.
  popSize->popup(btnCutSize->mapToGlobal(QPoint(0, btnCutSize->height())));
}

void TfrmMain::mnuCutSizeClick() {
  const int preset = PresetIndex(FSplitSize);
  QAction* const menuItems[] = {mnu144, mnu125, mnu720, mnu000};
  QAction* const popItems[] = {pop144, pop125, pop720, pop000};
  const int marked = preset >= 0 ? preset : 3;
  for (int i = 0; i < 4; ++i) {
    menuItems[i]->setChecked(i == marked);
    popItems[i]->setChecked(i == marked);
  }
}

void TfrmMain::mnu144Click() {
  FSplitSize = Presets[0].Size;
  UpdateStatusBar();
  UpdateCutList();
}

void TfrmMain::mnu125Click() {
  FSplitSize = Presets[1].Size;
  UpdateStatusBar();
  UpdateCutList();
}

void TfrmMain::mnu720Click() {
  FSplitSize = Presets[2].Size;
  UpdateStatusBar();
  UpdateCutList();
}

void TfrmMain::mnu000Click() {
  // Freed on every path, also when an exception passes.
  auto dialog = std::make_unique<TdlgFileSize>(this);

  const TRank rank = SizeToRank(FSplitSize);
  dialog->cmbRank->setCurrentIndex(rank.Unit);
  dialog->upCutSize->setValue(rank.Number);
  if (dialog->exec() != QDialog::Accepted) return;

  FSplitSize = RankToSize(dialog->upCutSize->value(), dialog->cmbRank->currentIndex());
  UpdateStatusBar();
  UpdateCutList();
}

// ---- the split job ----------------------------------------------------------

// The lock set, in the order it is disabled and enabled again.
void TfrmMain::SetCutCommandsEnabled(bool enabled) {
  mnuCutOpen->setEnabled(enabled);
  mnuCut->setEnabled(enabled);
  mnuCutSize->menuAction()->setEnabled(enabled);
  btnCutOpen->setEnabled(enabled);
  btnCut->setEnabled(enabled);
  btnCutSize->setEnabled(enabled);
}

void TfrmMain::btnCutClick() {
  const TJobCheck source = CheckCutSource(FSourceFile, *FSystem);
  if (source != TJobCheck::Ready) {
    ShowJobCheck(source);
    return;
  }
  const QString chosen = BrowseForFolder(Text("分割先のフォルダを指定してください。"));
  if (chosen.isEmpty()) return;
  std::string folder;
  if (!TakeChosenPath(chosen, folder)) return;
  const TCutFolderCheck destination = CheckCutFolder(folder, FileSizeOf(FSourceFile), *FSystem);
  if (destination.Result != TJobCheck::Ready) {
    ShowJobCheck(destination.Result);
    return;
  }

  StartJob(FCutJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TCutThread>(WindowThread());
    worker->FSourceFile = FSourceFile;
    worker->FPieceSize = FSplitSize;
    worker->FDestFolder = folder;
    worker->FRemovable = destination.Removable;
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    return worker;
  });
}

void TfrmMain::CutThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TCutThread*>(sender);
  EndJob(FCutJob, [this, worker] {
    if (worker->FSucceeded) {
      const int answer = ShowMessageBox(
          Text("ファイルの分割か完了しました。\r\n"
               "分割したファイルを結合するためにバッチファイルを作成しますか。"),
          Text(kCaptionConfirm), MB_ICONINFORMATION | MB_YESNO);
      if (answer == IDYES) {
        try {
          MakeBatchFile(worker->FDestFolder, worker->FPieces, worker->FSourceFile);
        } catch (const std::exception& e) {
          // The page is reset and unlocked all the same.
          ShowError(QString::fromUtf8(e.what()));
        }
      }
      FSourceFile.clear();
      FCutModel->Clear();
      UpdateStatusBar();
    } else {
      // A failure the worker had no message for (the source could not be
      // read, a piece could not be written) ended it: its cause first.
      if (!worker->FatalError().empty()) ShowError(QString::fromStdString(worker->FatalError()));
      ShowMessageBox(Text("ファイルの分割を行いませんでした。"), Text(kCaptionNotice),
                     MB_ICONWARNING | MB_OK);
    }
  });
}

// ---- the join batch file ------------------------------------------------------

void TfrmMain::MakeBatchFile(const std::string& folder, const std::vector<std::string>& pieces,
                             const std::string& sourceFile) {
  // A name the command processor would misread gets no batch file at all.
  const TBatchText batch = BuildBatchText(pieces, FileNamePart(sourceFile));
  if (!batch.Error.empty()) {
    ShowError(QString::fromStdString(batch.Error));
    return;
  }

  TFileDialogOptions dlgSaveBat;
  dlgSaveBat.Filter = Text("バッチファイル(*.bat)|*.bat|すべてのファイル(*.*)|*.*");
  dlgSaveBat.DefaultExt = QStringLiteral("bat");
  dlgSaveBat.OverwritePrompt = true;
  dlgSaveBat.InitialDir = FromNative(folder);
  dlgSaveBat.FileName = FromNative(ProposedBatchName(sourceFile));
  const QString chosen = ShowSaveDialog(dlgSaveBat);
  if (chosen.isEmpty()) return;
  std::string path;
  if (!TakeChosenPath(chosen, path)) return;

  const std::string error = SaveBatchFile(path, batch.Text);
  if (!error.empty()) {
    ShowError(QString::fromStdString(error));
    return;
  }
  ShowMessageBox(Text("バッチファイルを作成しました。\r\n"
                      "作成したバッチファイルと分割したファイルを同じフォルダに置いて実行すれば"
                      "ファイルを結合できます。"),
                 Text(kCaptionConfirm), MB_ICONINFORMATION | MB_OK);
}
