// The split page: preview, source, piece sizes, the split job and its batch file.

#include "MainCut.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <exception>
#include <memory>

#include "split/BatchText.h"
#include "checks/ChecksumFiles.h"
#include "split/ShellScript.h"
#include "split/SplitEndText.h"
#include "StoppedSplit.h"
#include "CutPreviewModel.h"
#include "Dialogs.h"
#include "FileSize.h"
#include "MailLimitDialog.h"
#include "Fonts.h"
#include "text/FitPath.h"
#include "workers/JobChecks.h"
#include "sets/MyData.h"
#include "checks/ChecksumSource.h"
#include "MyThread.h"
#include "NativePath.h"
#include "NowCut.h"
#include "PageParts.h"
#include "text/PathScan.h"
#include "platform/SmallFiles.h"
#include "Pictures.h"
#include "split/MailLimitText.h"
#include "split/PiecePlan.h"
#include "split/PieceSizeFor.h"
#include "split/RecoveryCost.h"
#include "recovery/RecoveryPlan.h"
#include "ProgressDialog.h"
#include "SizePresets.h"
#include "StatusBar.h"
#include "WindowThread.h"

using namespace tavrin;

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCaptionNotice = "注意";
const char* const kNoSource = "指定なし";
const char* const kSourcePrefix = "元ファイル : ";
const char* const kCaptionConfirm = "確認";
// The recovery items, in their order, with the amount each chooses.
struct TRecoveryItem {
  const char* Caption;
  recovery::TRecoveryAmount Amount;
};
using TAmountKind = recovery::TRecoveryAmount::TKind;
const TRecoveryItem kRecoveryItems[] = {{"作成しない(&N)", {}},
                                        {"1 個分(&1)", {TAmountKind::Pieces, 1}},
                                        {"2 個分(&2)", {TAmountKind::Pieces, 2}},
                                        {"3 個分(&3)", {TAmountKind::Pieces, 3}},
                                        {"5%(&5)", {TAmountKind::Percent, 5}},
                                        {"10%(&T)", {TAmountKind::Percent, 10}}};
const char* const kRecoveryTooManyQuestion =
    "分割したファイルの数が多すぎるため、修復用ファイルを作成できません（PAR2 で扱えるのは 32,768 "
    "スライスまでです）。\r\n修復用ファイルを作成せずに分割しますか。";

}  // namespace

TCutPage::TCutPage(QWidget* owner) : TPage(owner, PictureCut) {
  setObjectName("tabCut");
  BuildControls();
  BuildMenus();
  FCutJob = MakeJobPage(owner, dlgNowCut, [this](bool enabled) { SetCutCommandsEnabled(enabled); },
                        [this](TThread* sender) { CutThreadTerminate(sender); });
  mnuCutSizeClick();
}

void TCutPage::BuildControls() {
  QHBoxLayout* layout = NewPageLayout(this);
  lvCut = AddPageList<QListView>(*layout, "lvCut", Text("分割後のファイル名"));
  FCutModel = new TCutPreviewModel(lvCut);
  lvCut->setModel(FCutModel);
  // Every row has the same size, so the view lays out 32767 rows at once.
  lvCut->setUniformItemSizes(true);
  lvCut->setIconSize(QSize(16, 16));
  lvCut->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCut->setFont(WindowFont());  // its own font object, same face and size

  auto* panel = AddButtonPanel(*layout, "pnlCut");
  pnlCut = panel;
  btnCutOpen = panel->AddButton(Text("開く(&O)..."), "btnCutOpen", 0, this, &TCutPage::btnCutOpenClick);
  btnCutSize = panel->AddButton(Text("サイズ(&S)▽"), "btnCutSize", 28, this, &TCutPage::btnCutSizeClick);
  btnCut = panel->AddButton(Text("実行(&G)..."), "btnCut", ExecuteTop, this, &TCutPage::btnCutClick);
  SetTabOrder({lvCut, btnCutOpen, btnCutSize, btnCut});
}

namespace {

// The size items of one menu: every preset, a separator before each group,
// then the custom size after a separator. One radio group: a click moves the
// mark, which mnuCutSizeClick then sets from the size.
// The count and mail items (prefix + "Parts", prefix + "Mail") come before
// the custom size, in the same group.
std::vector<QAction*> AddSizeItems(QMenu* menu, const char* prefix, const char* firstSeparator,
                                   const char* lastSeparator, QAction*& parts, QAction*& mail) {
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  std::vector<QAction*> items;
  int separators = 0;
  for (const TSizePreset& preset : SizePresets()) {
    if (preset.StartsGroup) {
      const QByteArray name = separators++ == 0 ? QByteArray(firstSeparator) : QByteArray(prefix) + "Sep" + preset.Name;
      AddSeparator(menu, name.constData());
    }
    items.push_back(AddItem(menu, preset.MenuCaption, (QByteArray(prefix) + preset.Name).constData()));
  }
  AddSeparator(menu, lastSeparator);
  parts = AddItem(menu, Text("N 個に分割(&N)..."), (QByteArray(prefix) + "Parts").constData());
  mail = AddItem(menu, Text("メール添付用(&M)..."), (QByteArray(prefix) + "Mail").constData());
  items.push_back(AddItem(menu, Text("その他(&O)..."), (QByteArray(prefix) + "000").constData()));
  for (QAction* item : items) {
    item->setCheckable(true);
    group->addAction(item);
  }
  for (QAction* item : {parts, mail}) {
    item->setCheckable(true);
    group->addAction(item);
  }
  return items;
}

}  // namespace

void TCutPage::BuildMenus() {
  mmCut = NewPageMenuBar(Owner(), "mmCut");
  mnuCutFile = AddMenu(mmCut, Text("ファイル(&F)"), "mnuCutFile");
  mnuCutOpen = AddItem(mnuCutFile, Text("開く(&O)..."), "mnuCutOpen", QKeySequence(Qt::CTRL | Qt::Key_O));
  AddSeparator(mnuCutFile, "N7");
  mnuCut = AddItem(mnuCutFile, Text("実行(&G)..."), "mnuCut", QKeySequence(Qt::CTRL | Qt::Key_G));
  AddSeparator(mnuCutFile, "N2");
  // On at every start; nothing is stored.
  mnuCutChecksums = AddItem(mnuCutFile, Text("チェックサムファイルを作成する(&V)"), "mnuCutChecksums");
  mnuCutChecksums->setCheckable(true);
  mnuCutChecksums->setChecked(true);
  mnuCutRecovery = mnuCutFile->addMenu(Text("修復用ファイル(&R)"));
  mnuCutRecovery->setObjectName("mnuCutRecovery");
  mnuCutRecovery->menuAction()->setObjectName("mnuCutRecoveryItem");
  auto* recoveryGroup = new QActionGroup(mnuCutRecovery);
  for (QAction** item : {&mnuRecoveryNone, &mnuRecovery1, &mnuRecovery2, &mnuRecovery3, &mnuRecovery5Percent,
                         &mnuRecovery10Percent}) {
    static const char* const Names[] = {"mnuRecoveryNone", "mnuRecovery1", "mnuRecovery2",
                                        "mnuRecovery3", "mnuRecovery5Percent", "mnuRecovery10Percent"};
    const auto index = static_cast<std::size_t>(recoveryGroup->actions().size());
    *item = AddItem(mnuCutRecovery, Text(kRecoveryItems[index].Caption), Names[index]);
    (*item)->setCheckable(true);
    recoveryGroup->addAction(*item);
  }
  mnuRecoveryNone->setChecked(true);
  // Off at every start; nothing is stored.
  mnuCutFromOne = AddItem(mnuCutFile, Text("番号を 001 から始める(&1)"), "mnuCutFromOne");
  mnuCutFromOne->setCheckable(true);
  Exit2 = AddItem(mnuCutFile, Text("終了(&X)"), "Exit2", QKeySequence(Qt::CTRL | Qt::Key_Q));

  mnuCutSize = AddMenu(mmCut, Text("分割サイズ(&C)"), "mnuCutSize");
  popSize = new QMenu(this);
  popSize->setObjectName("popSize");
  const std::vector<QAction*> menuItems = AddSizeItems(mnuCutSize, "mnu", "N3", "N10", mnuCutParts, mnuCutMail);
  const std::vector<QAction*> popItems = AddSizeItems(popSize, "pop", "N8", "N11", popParts, popMail);
  const std::vector<TSizePreset>& presets = SizePresets();
  for (std::size_t i = 0; i < menuItems.size(); ++i)
    FSizeChoices.push_back({i < presets.size() ? presets[i].Size : 0, menuItems[i], popItems[i]});

  const THelpItems help = AddHelpMenu(mmCut, "Help2", "SearchforHelpOn2", "N4", "About2");
  Help2 = help.Menu;
  SearchforHelpOn2 = help.SearchforHelpOn;
  About2 = help.About;

  connect(mnuCutOpen, &QAction::triggered, this, &TCutPage::btnCutOpenClick);
  connect(mnuCut, &QAction::triggered, this, &TCutPage::btnCutClick);
  connect(Exit2, &QAction::triggered, this, &TCutPage::ExitRequested);
  connect(mnuCutSize, &QMenu::aboutToShow, this, &TCutPage::mnuCutSizeClick);
  connect(popSize, &QMenu::aboutToShow, this, &TCutPage::mnuCutSizeClick);
  for (const TSizeChoice& choice : FSizeChoices) {
    for (QAction* item : {choice.MenuItem, choice.PopItem}) {
      if (choice.Size == 0)
        connect(item, &QAction::triggered, this, &TCutPage::mnu000Click);
      else
        connect(item, &QAction::triggered, this, [this, size = choice.Size] { mnuPresetClick(size); });
    }
  }
  for (QAction* item : {mnuCutParts, popParts}) connect(item, &QAction::triggered, this, &TCutPage::mnuPartsClick);
  for (QAction* item : {mnuCutMail, popMail}) connect(item, &QAction::triggered, this, &TCutPage::mnuMailClick);
  connect(mnuCutFromOne, &QAction::toggled, this, [this] { UpdateCutList(); });
  connect(SearchforHelpOn2, &QAction::triggered, this, &TCutPage::HelpRequested);
  connect(About2, &QAction::triggered, this, &TCutPage::AboutRequested);
}

// ---- the page's status ------------------------------------------------------

void TCutPage::ShowStatus(TStatusBar& bar) const {
  bar.SetPanelWidth(1, 150);
  if (FSplitParts > 0) {
    // The count the source really gives, which is smaller for a small file.
    const std::int64_t count = FSourceFile.empty() ? FSplitParts : PieceCount(FileSizeOf(FSourceFile), FSplitSize);
    bar.SetPanelText(1, Text("分割数 : ") + QString::fromStdString(CommaStr(count)) + Text(" 個"));
  } else if (FMailLimit > 0) {
    bar.SetPanelText(1, SizeStatusText(FSplitSize) + QString::fromStdString(MailLimitNote(FMailLimit)));
  } else {
    bar.SetPanelText(1, SizeStatusText(FSplitSize));
  }
  // Panel 2 is built at each paint (StatusDetail); what a reader gets until then:
  const QString source = FromNative(FSourceFile);
  bar.Panel(2)->setAccessibleName(source.isEmpty() ? Text(kNoSource) : Text(kSourcePrefix) + source);
  bar.Panel(2)->setAccessibleDescription(source);
}

QString TCutPage::StatusDetail(const QFontMetrics& metrics, int width) const {
  if (FSourceFile.empty()) return Text(kNoSource);
  const QString prefix = Text(kSourcePrefix);
  const int available = width - metrics.horizontalAdvance(prefix);
  const std::string fitted = FitPathToWidth(FSourceFile, available, [&metrics](const std::string& s) {
    return metrics.horizontalAdvance(FromNative(s));
  });
  return prefix + FromNative(fitted);
}

void TCutPage::TakeFiles(const std::vector<std::string>& paths) {
  if (!paths.empty()) SetCutSource(paths.front());
}

// ---- source and preview ---------------------------------------------------

void TCutPage::SetCutSource(const std::string& path) {
  // FileSizeOf gives 0 for an empty file, a folder and a vanished name alike.
  if (FileSizeOf(path) == 0) {
    ShowMessageBox(QString::fromStdString(ZeroSizeSourceText()), Text(kCaptionNotice), MB_ICONWARNING | MB_OK);
    return;
  }
  FSourceFile = path;
  FollowSourceSize();
  UpdateCutList();
  UpdateStatusBar();
}

void TCutPage::FollowSourceSize() {
  if (FSplitParts > 0 && !FSourceFile.empty()) FSplitSize = PieceSizeForCount(FileSizeOf(FSourceFile), FSplitParts);
}

int TCutPage::FirstNumber() const { return mnuCutFromOne->isChecked() ? FirstNumberOne : FirstNumberZero; }

void TCutPage::UpdateCutList() {
  if (FSplitSize <= 0) return;
  UpdateRecoveryCaptions();
  FCutModel->Clear();
  const std::int64_t count = PieceCount(FileSizeOf(FSourceFile), FSplitSize);
  if (count > MaxPreviewPieces) {
    ShowError(Text("32768以上には分割できません。"));
    return;
  }
  FCutModel->Fill(FSourceFile, static_cast<int>(count), FirstNumber());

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

void TCutPage::btnCutOpenClick() {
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

void TCutPage::btnCutSizeClick() {
  // Pops up under the button, at its lower-left corner; aboutToShow sets the marks.
  popSize->popup(btnCutSize->mapToGlobal(QPoint(0, btnCutSize->height())));
}

void TCutPage::mnuCutSizeClick() {
  // The one place the marks are set: the preset of the size, else the custom item.
  const int preset = SizePresetIndex(FSplitSize);
  const bool bySize = FSplitParts == 0 && FMailLimit == 0;
  const std::size_t marked = preset >= 0 ? static_cast<std::size_t>(preset) : FSizeChoices.size() - 1;
  for (std::size_t i = 0; i < FSizeChoices.size(); ++i) {
    FSizeChoices[i].MenuItem->setChecked(bySize && i == marked);
    FSizeChoices[i].PopItem->setChecked(bySize && i == marked);
  }
  for (QAction* item : {mnuCutParts, popParts}) item->setChecked(FSplitParts > 0);
  for (QAction* item : {mnuCutMail, popMail}) item->setChecked(FSplitParts == 0 && FMailLimit > 0);
}

void TCutPage::mnuPresetClick(std::int64_t size) {
  FSplitParts = 0;
  FMailLimit = 0;
  FSplitSize = size;
  UpdateStatusBar();
  UpdateCutList();
}

void TCutPage::mnu000Click() {
  // Freed on every path, also when an exception passes.
  auto dialog = std::make_unique<TdlgFileSize>(Owner());

  const TRank rank = SizeToRank(FSplitSize);
  dialog->cmbRank->setCurrentIndex(rank.Unit);
  dialog->upCutSize->setValue(rank.Number);
  if (dialog->exec() != QDialog::Accepted) return;

  FSplitParts = 0;
  FMailLimit = 0;
  FSplitSize = RankToSize(dialog->upCutSize->value(), dialog->cmbRank->currentIndex());
  UpdateStatusBar();
  UpdateCutList();
}

void TCutPage::mnuPartsClick() {
  // Freed on every path; a QInputDialog of our own so that its texts are ours.
  auto dialog = std::make_unique<QInputDialog>(Owner());
  dialog->setObjectName("dlgParts");
  dialog->setWindowTitle(Text("N 個に分割"));
  dialog->setLabelText(Text("分割する数を指定してください（2～32,767）。"));
  dialog->setInputMode(QInputDialog::IntInput);
  dialog->setIntRange(static_cast<int>(MinPieceCount), static_cast<int>(MaxPieceCount));
  dialog->setIntValue(FSplitParts > 0 ? static_cast<int>(FSplitParts) : static_cast<int>(MinPieceCount));
  dialog->setOkButtonText(Text("OK"));
  dialog->setCancelButtonText(Text("キャンセル"));
  if (dialog->exec() != QDialog::Accepted) {
    mnuCutSizeClick();  // the click moved the mark
    return;
  }
  FSplitParts = dialog->intValue();
  FMailLimit = 0;
  FollowSourceSize();
  UpdateStatusBar();
  UpdateCutList();
}

void TCutPage::mnuMailClick() {
  auto dialog = std::make_unique<TdlgMailLimit>(FMailLimit, Owner());
  if (dialog->exec() != QDialog::Accepted) {
    mnuCutSizeClick();
    return;
  }
  const std::int64_t piece = MailPieceSize(dialog->Limit());
  if (piece < 1) {
    ShowError(Text("メールの制限が小さすぎます（64KB を超える値を指定してください）。"));
    mnuCutSizeClick();
    return;
  }
  FSplitParts = 0;
  FMailLimit = dialog->Limit();
  FSplitSize = piece;
  UpdateStatusBar();
  UpdateCutList();
}

// ---- the split job ----------------------------------------------------------

// The lock set, in the order it is disabled and enabled again.
void TCutPage::SetCutCommandsEnabled(bool enabled) {
  SetBusy(!enabled);
  mnuCutOpen->setEnabled(enabled);
  mnuCut->setEnabled(enabled);
  mnuCutChecksums->setEnabled(enabled);
  mnuCutFromOne->setEnabled(enabled);
  mnuCutRecovery->menuAction()->setEnabled(enabled);
  mnuCutSize->menuAction()->setEnabled(enabled);
  btnCutOpen->setEnabled(enabled);
  btnCut->setEnabled(enabled);
  btnCutSize->setEnabled(enabled);
}

recovery::TRecoveryAmount TCutPage::ChosenRecovery() const {
  const QList<QAction*> items = mnuCutRecovery->actions();
  for (qsizetype i = 0; i < items.size() && i < qsizetype(std::size(kRecoveryItems)); ++i)
    if (items[i]->isChecked()) return kRecoveryItems[i].Amount;
  return {};
}

void TCutPage::UpdateRecoveryCaptions() {
  const std::int64_t size = FSourceFile.empty() ? 0 : FileSizeOf(FSourceFile);
  const QList<QAction*> items = mnuCutRecovery->actions();
  for (qsizetype i = 0; i < items.size() && i < qsizetype(std::size(kRecoveryItems)); ++i) {
    const TRecoveryItem& item = kRecoveryItems[i];
    items[i]->setText(Text(item.Caption) + QString::fromStdString(RecoveryCostText(size, FSplitSize, item.Amount)));
  }
}

void TCutPage::btnCutClick() {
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

  // N pieces of the source as it is now.
  FollowSourceSize();
  // PAR2 numbers at most 32,768 input slices, and recovery files of a split
  // for a mail limit must fit it too: asked before the split.
  recovery::TRecoveryAmount recoveryAmount = ChosenRecovery();
  const std::int64_t maxRecoveryFile = FMailLimit > 0 ? FSplitSize : 0;
  if (const auto layout = recovery::PlanRecovery(FileSizeOf(FSourceFile), FSplitSize, recoveryAmount, maxRecoveryFile);
      layout && (!recovery::FitsPar2(*layout) || !recovery::FitsFileLimit(*layout))) {
    const QString question = recovery::FitsPar2(*layout)
                                 ? Text("修復用ファイルがメールの制限（") +
                                       QString::fromStdString(MailLimitName(FMailLimit)) +
                                       Text("）に収まらないため、修復用ファイルを作成できません。\r\n"
                                            "修復用ファイルを作成せずに分割しますか。")
                                 : Text(kRecoveryTooManyQuestion);
    const int answer = ShowMessageBox(question, Text(kCaptionConfirm), MB_ICONQUESTION | MB_YESNO);
    if (answer != IDYES) return;
    recoveryAmount = {};
  }

  StartJob(FCutJob, [&](TProgressDialog& dialog) {
    auto worker = std::make_unique<TCutThread>(WindowThread());
    worker->FSourceFile = FSourceFile;
    worker->FPieceSize = FSplitSize;
    worker->FDestFolder = folder;
    worker->FRemovable = destination.Removable;
    worker->FChecksums = mnuCutChecksums->isChecked();
    worker->FRecovery = recoveryAmount;
    worker->FFirstNumber = FirstNumber();
    worker->FMailLimit = FMailLimit;
    worker->FDialog = &dialog;
    worker->FSystem = FSystem;
    dialog.FPieceSize = FSplitSize;
    return worker;
  });
}

void TCutPage::CutThreadTerminate(TThread* sender) {
  const auto* worker = static_cast<const TCutThread*>(sender);
  EndJob(FCutJob, [this, worker] {
    if (worker->FSucceeded) {
      // What was written where, what became of the recovery files, and old
      // checksum files that no longer fit the new pieces, before the batch
      // file question.
      const TSplitOutcome& outcome = worker->FOutcome;
      std::string lines = PiecesWrittenLine(static_cast<std::int64_t>(worker->FPieces.size()), worker->FDestFolder);
      for (const std::string& line : {ChecksumFilesLine(outcome.ChecksumFiles), RecoveryFilesLine(outcome),
                                      OldPiecesRemovedLine(static_cast<std::int64_t>(worker->FOldPiecesRemoved.size()))})
        if (!line.empty()) lines += "\r\n" + line;
      if (!outcome.StaleChecksumFiles.empty()) lines += "\r\n" + StaleChecksumFilesText(outcome.StaleChecksumFiles);
      // A stop in the recovery stage has a box of its own: the pieces are
      // whole, but the set lacks the recovery files the user asked for.
      const bool recoveryStopped = outcome.Recovery == TRecoveryEnd::Stopped;
      const QString headline =
          recoveryStopped ? QString::fromStdString(RecoveryStoppedHeadline()) : Text("ファイルの分割か完了しました。");
      const int answer = ShowMessageBox(
          headline + Text("\r\n") + QString::fromStdString(lines) +
              Text("\r\n分割したファイルを結合するためにバッチファイルを作成しますか。"),
          Text(recoveryStopped ? kCaptionNotice : kCaptionConfirm),
          (recoveryStopped ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_YESNO);
      if (answer == IDYES) {
        try {
          MakeBatchFile(worker->FDestFolder, worker->FPieces, outcome.PieceSha256, worker->FSourceFile);
        } catch (const std::exception& e) {
          // The page is reset and unlocked all the same.
          ShowError(QString::fromUtf8(e.what()));
        }
      }
      FSourceFile.clear();
      FCutModel->Clear();
      UpdateRecoveryCaptions();
      UpdateStatusBar();
    } else {
      // A failure the worker had no message for (the source could not be
      // read, a piece could not be written) ended it: its cause first.
      if (!worker->FatalError().empty()) ShowError(QString::fromStdString(worker->FatalError()));
      ShowMessageBox(Text("ファイルの分割を行いませんでした。"), Text(kCaptionNotice),
                     MB_ICONWARNING | MB_OK);
      OfferToDeleteStoppedPieces(*worker);
    }
  });
}

// ---- the join batch file ------------------------------------------------------

void TCutPage::MakeBatchFile(const std::string& folder, const std::vector<std::string>& pieces,
                             const std::vector<std::string>& sums, const std::string& sourceFile) {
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
  QString done = Text("バッチファイルを作成しました。\r\n"
                      "作成したバッチファイルと分割したファイルを同じフォルダに置いて実行すれば"
                      "ファイルを結合できます。");
  done += SaveJoinScript(path, pieces, sums, sourceFile);
  ShowMessageBox(done, Text(kCaptionConfirm), MB_ICONINFORMATION | MB_OK);
}

// The shell script for Linux and macOS beside the batch file at `batchPath`.
// Returns the line the end box adds about it: that it was made, or that the
// batch file took its name; nothing when the user said No to replacing a
// file of its name, or was told why it could not be written.
QString TCutPage::SaveJoinScript(const std::string& batchPath, const std::vector<std::string>& pieces,
                                 const std::vector<std::string>& sums, const std::string& sourceFile) {
  const std::string path = ScriptPathForBatch(batchPath);
  // A batch file saved as NAME.sh: the script would replace it.
  if (path == batchPath || (os::IdOf(path) && os::IdOf(path) == os::IdOf(batchPath))) {
    return Text("\r\nシェルスクリプトはバッチファイルと同じ名前「") + FromNative(FileNamePart(path)) +
           Text("」になるため、作成しませんでした。");
  }
  if (os::IdOf(path) && os::IdOf(path) == os::IdOf(sourceFile)) {
    ShowError(Text("シェルスクリプト「") + FromNative(path) +
              Text("」は分割するファイルと同じ名前のため、作成しませんでした。元のファイルはそのまま残っています。"));
    return {};
  }
  // Another file of that name is the user's: asked, as the save dialog asked
  // about the batch file.
  if (os::EntryExists(path)) {
    const int answer =
        ShowMessageBox(FromNative(FileNamePart(path)) + Text("と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。"),
                       Text(kCaptionConfirm), MB_ICONQUESTION | MB_YESNO);
    if (answer != IDYES) return {};
  }
  const TShellScript script = BuildShellScript(pieces, FileNamePart(sourceFile), sums);
  std::string error = script.Error;
  if (error.empty()) {
    if (const std::optional<os::TFileError> failed = os::SaveTextFile(path, script.Text))
      error = SaveFailureText("シェルスクリプト", path, *failed);
  }
  if (!error.empty()) {
    ShowError(QString::fromStdString(error));
    return {};
  }
  return Text("\r\nLinux や macOS で結合するシェルスクリプト「") + FromNative(FileNamePart(path)) + Text("」も作成しました。");
}
