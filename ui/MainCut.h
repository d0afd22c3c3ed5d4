#pragma once
// The split page of the main window: the preview of the pieces' names, the
// source, the piece sizes, the split job and its batch file. It owns its
// controls, its menu bar mmCut and the size pop-up popSize.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "Page.h"
#include "split/PiecePlan.h"
#include "recovery/RecoveryPlan.h"

class QAction;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tavrin {
class TCutPreviewModel;  // ui/CutPreviewModel.h
class TThread;
}  // namespace tavrin

class TCutPage final : public tavrin::TPage {
  Q_OBJECT
public:
  // `owner` is the main window: the owner of the page's dialogs.
  explicit TCutPage(QWidget* owner);

  // ---- state (window thread only) ----------------------------------------
  std::string FSourceFile;  // native path; empty = none
  std::int64_t FSplitSize = tavrin::DefaultSplitSize;
  // "N 個に分割": the pieces wanted, 0 when the size is chosen otherwise;
  // FSplitSize then follows each source's size.
  std::int64_t FSplitParts = 0;
  // "メール添付用": the server's limit in bytes that FSplitSize was made for, 0 for none.
  std::int64_t FMailLimit = 0;
  QString FLastCutName;  // dlgCut keeps its last name
  tavrin::TCutPreviewModel* FCutModel = nullptr;

  // ---- controls and menus ---------------------------------------------------
  QListView* lvCut = nullptr;
  QWidget* pnlCut = nullptr;
  QPushButton* btnCutOpen = nullptr;
  QPushButton* btnCutSize = nullptr;
  QPushButton* btnCut = nullptr;

  QMenuBar* mmCut = nullptr;
  QMenu* mnuCutFile = nullptr;
  QAction* mnuCutOpen = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCutChecksums = nullptr;  // checkable: the split writes STEM.sha256 and STEM.crc
  QAction* mnuCutFromOne = nullptr;  // checkable: pieces from STEM.001 (off at every start)
  // Radio items: how many lost pieces STEM.par2 and its recovery files can
  // rebuild ("作成しない" at every start; nothing is stored).
  QMenu* mnuCutRecovery = nullptr;
  QAction* mnuRecoveryNone = nullptr;
  QAction* mnuRecovery1 = nullptr;
  QAction* mnuRecovery2 = nullptr;
  QAction* mnuRecovery3 = nullptr;
  QAction* mnuRecovery5Percent = nullptr;
  QAction* mnuRecovery10Percent = nullptr;
  QAction* Exit2 = nullptr;
  QMenu* mnuCutSize = nullptr;
  QMenu* Help2 = nullptr;
  QAction* SearchforHelpOn2 = nullptr;
  QAction* About2 = nullptr;
  QMenu* popSize = nullptr;  // under btnCutSize

  // The size choices, in menu order: each preset of SizePresets (mnu144 and
  // pop144 ...), then the custom size (mnu000, pop000, Size 0).
  struct TSizeChoice {
    std::int64_t Size;
    QAction* MenuItem;
    QAction* PopItem;
  };
  std::vector<TSizeChoice> FSizeChoices;
  // The items of both size menus that ask for a count or a mail limit.
  QAction* mnuCutParts = nullptr;
  QAction* popParts = nullptr;
  QAction* mnuCutMail = nullptr;
  QAction* popMail = nullptr;

  // ---- the page ---------------------------------------------------------------
  QMenuBar* MenuBar() const override { return mmCut; }
  void ShowStatus(tavrin::TStatusBar& bar) const override;
  QString StatusDetail(const QFontMetrics& metrics, int width) const override;
  // The first file becomes the source, as a drop on the page.
  void TakeFiles(const std::vector<std::string>& paths) override;

  void SetCutSource(const std::string& path);  // the set-source step (0-byte warning)
  void UpdateCutList();
  // Offers the batch file that joins `pieces` (in `folder`) again, named after
  // `sourceFile`: the end of a split passes the split's own source, which a
  // drop may since have replaced on the page.
  // `sums`: each piece's SHA-256 (hex), which the join script carries; empty
  // when the split computed none.
  void MakeBatchFile(const std::string& folder, const std::vector<std::string>& pieces,
                     const std::vector<std::string>& sums, const std::string& sourceFile);
  void CutThreadTerminate(tavrin::TThread* sender);
  QString SaveJoinScript(const std::string& batchPath, const std::vector<std::string>& pieces,
                         const std::vector<std::string>& sums, const std::string& sourceFile);

public slots:
  void btnCutOpenClick();
  void btnCutSizeClick();
  void mnuCutSizeClick();  // the check marks of both size menus, from FSplitSize
  // Every preset item of both menus (mnu144Click, mnu125Click, mnu720Click
  // and the others): the preset's size.
  void mnuPresetClick(std::int64_t size);
  void mnu000Click();
  void mnuPartsClick();  // asks for N
  void mnuMailClick();   // asks for the mail limit
  void btnCutClick();

private:
  void BuildControls();
  void BuildMenus();
  void SetCutCommandsEnabled(bool enabled);  // the split commands, in their order
  tavrin::recovery::TRecoveryAmount ChosenRecovery() const;  // from the radio items
  int FirstNumber() const;  // of the pieces, from mnuCutFromOne
  // With "N 個に分割", FSplitSize for the source's size now.
  void FollowSourceSize();
  // The recovery items say what each amount means for the plan shown:
  // pieces' worth and size (RecoveryCost.h); plain without a source.
  void UpdateRecoveryCaptions();
  tavrin::TJobPage FCutJob;
};
