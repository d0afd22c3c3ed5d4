// The shell of the main window: its layout, the two menus, the page switch,
// the status bar, the close guard, help, About and dropped files.

#include "Main.h"
#include "NativePath.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSessionManager>
#include <QTabWidget>
#include <QTreeView>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>

#include "About.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "FitPath.h"
#include "Fonts.h"
#include "HelpWindow.h"
#include "JobChecks.h"
#include "MyData.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "PasteListView.h"
#include "Pictures.h"
#include "PiecePlan.h"
#include "SizePresets.h"
#include "StatusBar.h"
#include "Thread.h"
#include "WorkerPorts.h"

TfrmMain* frmMain = nullptr;

using tavrin::FromNative;

namespace {

// Designed client area and limits of the window.
constexpr int ClientWidth = 528;
constexpr int ClientHeight = 457;
constexpr int MinimumWidth = 370;
constexpr int MinimumHeight = 300;

// The button panels right of each list.
constexpr int PanelWidth = 85;
constexpr int ButtonLeft = 6;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ExecuteTop = 380;
// The page's height at the designed window size: the Execute button keeps the
// distance to the bottom edge that it has there.
constexpr int DesignedPageHeight = 406;

// The 4-pixel strip under the menu bar that draws one line at its top edge.
class TBevel final : public QFrame {
public:
  explicit TBevel(QWidget* parent) : QFrame(parent) { setFixedHeight(4); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
  }
};

// A panel that places its buttons itself: the top ones stay at their designed
// place, the bottom-anchored ones keep their distance to the bottom edge.
class TButtonPanel final : public QWidget {
public:
  explicit TButtonPanel(QWidget* parent) : QWidget(parent) { setFixedWidth(PanelWidth); }

  QPushButton* AddButton(const QString& caption, const char* name, int top, bool bottomAnchored) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setGeometry(ButtonLeft, top, ButtonWidth, ButtonHeight);
    if (bottomAnchored) FBottom.push_back({button, DesignedPageHeight - top});
    return button;
  }

protected:
  void resizeEvent(QResizeEvent*) override {
    for (const auto& [button, distance] : FBottom)
      button->move(ButtonLeft, height() - distance);
  }

private:
  std::vector<std::pair<QPushButton*, int>> FBottom;
};

QAction* AddItem(QMenu* menu, const QString& caption, const char* name,
                 const QKeySequence& shortcut = QKeySequence()) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // Only while its menu bar is attached (visible) in the active window.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(name);
  return separator;
}

QMenu* AddMenu(QMenuBar* bar, const QString& caption, const char* name) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(QString(name) + "Item");
  return menu;
}

// The size items of one menu: every preset, a separator before each group,
// then the custom size after a separator. One radio group: a click moves the
// mark, which mnuCutSizeClick then sets from the size.
std::vector<QAction*> AddSizeItems(QMenu* menu, const char* prefix, const char* firstSeparator,
                                   const char* lastSeparator) {
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  std::vector<QAction*> items;
  int separators = 0;
  for (const tavrin::TSizePreset& preset : tavrin::SizePresets()) {
    if (preset.StartsGroup) {
      const QByteArray name = separators++ == 0 ? QByteArray(firstSeparator) : QByteArray(prefix) + "Sep" + preset.Name;
      AddSeparator(menu, name.constData());
    }
    items.push_back(AddItem(menu, preset.MenuCaption, (QByteArray(prefix) + preset.Name).constData()));
  }
  AddSeparator(menu, lastSeparator);
  items.push_back(AddItem(menu, QStringLiteral("その他(&O)..."), (QByteArray(prefix) + "000").constData()));
  for (QAction* item : items) {
    item->setCheckable(true);
    group->addAction(item);
  }
  return items;
}

void BuildSplitPage(TfrmMain& w) {
  w.tabCut = new QWidget;
  w.tabCut->setObjectName("tabCut");
  auto* layout = new QHBoxLayout(w.tabCut);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The view is set up with its model, by InitCutPage.
  w.lvCut = new QListView;
  w.lvCut->setObjectName("lvCut");
  w.lvCut->setAccessibleName(QStringLiteral("分割後のファイル名"));
  layout->addWidget(w.lvCut, 1);

  auto* panel = new TButtonPanel(w.tabCut);
  w.pnlCut = panel;
  w.pnlCut->setObjectName("pnlCut");
  w.btnCutOpen = panel->AddButton(QStringLiteral("開く(&O)..."), "btnCutOpen", 0, false);
  w.btnCutSize = panel->AddButton(QStringLiteral("サイズ(&S)▽"), "btnCutSize", 28, false);
  w.btnCut = panel->AddButton(QStringLiteral("実行(&G)..."), "btnCut", ExecuteTop, true);
  layout->addWidget(w.pnlCut);

  QWidget::setTabOrder(w.lvCut, w.btnCutOpen);
  QWidget::setTabOrder(w.btnCutOpen, w.btnCutSize);
  QWidget::setTabOrder(w.btnCutSize, w.btnCut);
}

void BuildJoinPage(TfrmMain& w) {
  w.tabPaste = new QWidget;
  w.tabPaste->setObjectName("tabPaste");
  auto* layout = new QHBoxLayout(w.tabPaste);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The view is set up with its model, by InitPastePage.
  w.lvPaste = new tavrin::TPasteListView;
  w.lvPaste->setObjectName("lvPaste");
  w.lvPaste->setAccessibleName(QStringLiteral("結合するファイル"));
  layout->addWidget(w.lvPaste, 1);

  auto* panel = new TButtonPanel(w.tabPaste);
  w.pnlPaste = panel;
  w.pnlPaste->setObjectName("pnlPaste");
  w.btnAdd = panel->AddButton(QStringLiteral("追加(&A)..."), "btnAdd", 0, false);
  w.btnDel = panel->AddButton(QStringLiteral("削除(&E)"), "btnDel", 28, false);
  w.btnUp = panel->AddButton(QStringLiteral("上へ移動(&U)"), "btnUp", 56, false);
  w.btnDown = panel->AddButton(QStringLiteral("下へ移動(&D)"), "btnDown", 84, false);
  w.btnPaste = panel->AddButton(QStringLiteral("実行(&G)..."), "btnPaste", ExecuteTop, true);
  layout->addWidget(w.pnlPaste);

  QWidget::setTabOrder(w.lvPaste, w.btnAdd);
  QWidget::setTabOrder(w.btnAdd, w.btnDel);
  QWidget::setTabOrder(w.btnDel, w.btnUp);
  QWidget::setTabOrder(w.btnUp, w.btnDown);
  QWidget::setTabOrder(w.btnDown, w.btnPaste);
}

void BuildSplitMenu(TfrmMain& w) {
  w.mmCut = new QMenuBar(&w);
  w.mmCut->setObjectName("mmCut");
  w.mmCut->setNativeMenuBar(false);  // two bars take turns in the window
  w.mmCut->hide();

  w.mnuCutFile = AddMenu(w.mmCut, QStringLiteral("ファイル(&F)"), "mnuCutFile");
  w.mnuCutOpen = AddItem(w.mnuCutFile, QStringLiteral("開く(&O)..."), "mnuCutOpen", QKeySequence(Qt::CTRL | Qt::Key_O));
  AddSeparator(w.mnuCutFile, "N7");
  w.mnuCut = AddItem(w.mnuCutFile, QStringLiteral("実行(&G)..."), "mnuCut", QKeySequence(Qt::CTRL | Qt::Key_G));
  AddSeparator(w.mnuCutFile, "N2");
  w.Exit2 = AddItem(w.mnuCutFile, QStringLiteral("終了(&X)"), "Exit2", QKeySequence(Qt::CTRL | Qt::Key_Q));

  w.mnuCutSize = AddMenu(w.mmCut, QStringLiteral("分割サイズ(&C)"), "mnuCutSize");

  w.Help2 = AddMenu(w.mmCut, QStringLiteral("ヘルプ(&H)"), "Help2");
  w.SearchforHelpOn2 = AddItem(w.Help2, QStringLiteral("トピックの検索(&H)"), "SearchforHelpOn2", QKeySequence(Qt::Key_F1));
  AddSeparator(w.Help2, "N4");
  w.About2 = AddItem(w.Help2, QStringLiteral("バージョン情報(&A)..."), "About2");
}

void BuildJoinMenu(TfrmMain& w) {
  w.mmPaste = new QMenuBar(&w);
  w.mmPaste->setObjectName("mmPaste");
  w.mmPaste->setNativeMenuBar(false);
  w.mmPaste->hide();

  w.mnuFilePaste = AddMenu(w.mmPaste, QStringLiteral("ファイル(&F)"), "mnuFilePaste");
  w.mnuAdd = AddItem(w.mnuFilePaste, QStringLiteral("追加(&A)..."), "mnuAdd", QKeySequence(Qt::CTRL | Qt::Key_A));
  w.mnuAddSet = AddItem(w.mnuFilePaste, QStringLiteral("連番ファイルを追加(&S)..."), "mnuAddSet");
  w.mnuDel = AddItem(w.mnuFilePaste, QStringLiteral("削除(&D)"), "mnuDel", QKeySequence(Qt::Key_Delete));
  AddSeparator(w.mnuFilePaste, "N5");
  w.mnuPaste = AddItem(w.mnuFilePaste, QStringLiteral("実行(&G)..."), "mnuPaste", QKeySequence(Qt::CTRL | Qt::Key_G));
  AddSeparator(w.mnuFilePaste, "N1");
  w.mnuCutExit = AddItem(w.mnuFilePaste, QStringLiteral("終了(&X)"), "mnuCutExit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  w.KS4 = AddMenu(w.mmPaste, QStringLiteral("並び換え(&R)"), "KS4");
  w.mnuUp = AddItem(w.KS4, QStringLiteral("上へ移動(&F)"), "mnuUp", QKeySequence(Qt::CTRL | Qt::Key_Up));
  w.mnuDown = AddItem(w.KS4, QStringLiteral("下へ移動(&B)"), "mnuDown", QKeySequence(Qt::CTRL | Qt::Key_Down));

  w.Help1 = AddMenu(w.mmPaste, QStringLiteral("ヘルプ(&H)"), "Help1");
  w.SearchforHelpOn1 = AddItem(w.Help1, QStringLiteral("トピックの検索(&H)"), "SearchforHelpOn1", QKeySequence(Qt::Key_F1));
  AddSeparator(w.Help1, "N6");
  w.About1 = AddItem(w.Help1, QStringLiteral("バージョン情報(&A)..."), "About1");

  // The join list's context menu shares the menu's commands (and so their
  // lock); a hidden pop-up adds no shortcut of its own.
  w.popPaste = new QMenu(&w);
  w.popPaste->setObjectName("popPaste");
  w.popPaste->setAccessibleName(QStringLiteral("結合するファイルのメニュー"));
  w.popPaste->addAction(w.mnuAdd);
  w.popPaste->addAction(w.mnuAddSet);
  AddSeparator(w.popPaste, "N9");
  w.popPaste->addAction(w.mnuDel);
}

// Both size menus, their items side by side in one table.
void BuildSizeChoices(TfrmMain& w) {
  w.popSize = new QMenu(&w);
  w.popSize->setObjectName("popSize");
  const std::vector<QAction*> menuItems = AddSizeItems(w.mnuCutSize, "mnu", "N3", "N10");
  const std::vector<QAction*> popItems = AddSizeItems(w.popSize, "pop", "N8", "N11");
  const std::vector<tavrin::TSizePreset>& presets = tavrin::SizePresets();
  for (std::size_t i = 0; i < menuItems.size(); ++i)
    w.FSizeChoices.push_back({i < presets.size() ? presets[i].Size : 0, menuItems[i], popItems[i]});
}

void ConnectHandlers(TfrmMain& w) {
  using M = TfrmMain;
  QObject::connect(w.btnCutOpen, &QPushButton::clicked, &w, &M::btnCutOpenClick);
  QObject::connect(w.btnCutSize, &QPushButton::clicked, &w, &M::btnCutSizeClick);
  QObject::connect(w.btnCut, &QPushButton::clicked, &w, &M::btnCutClick);
  QObject::connect(w.btnAdd, &QPushButton::clicked, &w, &M::btnAddClick);
  QObject::connect(w.btnDel, &QPushButton::clicked, &w, &M::btnDelClick);
  QObject::connect(w.btnUp, &QPushButton::clicked, &w, &M::btnUpClick);
  QObject::connect(w.btnDown, &QPushButton::clicked, &w, &M::btnDownClick);
  QObject::connect(w.btnPaste, &QPushButton::clicked, &w, &M::btnPasteClick);
  QObject::connect(w.lvPaste->header(), &QHeaderView::sectionClicked, &w, &M::lvPasteColumnClick);
  QObject::connect(w.lvPaste, &tavrin::TPasteListView::SelectionDropped, &w, &M::lvPasteDragDrop);

  QObject::connect(w.mnuCutOpen, &QAction::triggered, &w, &M::btnCutOpenClick);
  QObject::connect(w.mnuCut, &QAction::triggered, &w, &M::btnCutClick);
  QObject::connect(w.Exit2, &QAction::triggered, &w, &M::mnuCutExitClick);
  QObject::connect(w.mnuCutSize, &QMenu::aboutToShow, &w, &M::mnuCutSizeClick);
  QObject::connect(w.popSize, &QMenu::aboutToShow, &w, &M::mnuCutSizeClick);
  for (const TfrmMain::TSizeChoice& choice : w.FSizeChoices) {
    for (QAction* item : {choice.MenuItem, choice.PopItem}) {
      if (choice.Size == 0)
        QObject::connect(item, &QAction::triggered, &w, &M::mnu000Click);
      else
        QObject::connect(item, &QAction::triggered, &w, [&w, size = choice.Size] { w.mnuPresetClick(size); });
    }
  }
  QObject::connect(w.SearchforHelpOn2, &QAction::triggered, &w, &M::SearchforHelpOnClick);
  QObject::connect(w.About2, &QAction::triggered, &w, &M::AboutClick);

  QObject::connect(w.mnuAdd, &QAction::triggered, &w, &M::btnAddClick);
  QObject::connect(w.mnuAddSet, &QAction::triggered, &w, &M::mnuAddSetClick);
  w.lvPaste->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(w.lvPaste, &QWidget::customContextMenuRequested, &w, [&w](const QPoint& where) {
    w.popPaste->popup(w.lvPaste->viewport()->mapToGlobal(where));
  });
  QObject::connect(w.mnuDel, &QAction::triggered, &w, &M::btnDelClick);
  QObject::connect(w.mnuPaste, &QAction::triggered, &w, &M::btnPasteClick);
  QObject::connect(w.mnuCutExit, &QAction::triggered, &w, &M::mnuCutExitClick);
  QObject::connect(w.mnuUp, &QAction::triggered, &w, &M::btnUpClick);
  QObject::connect(w.mnuDown, &QAction::triggered, &w, &M::btnDownClick);
  QObject::connect(w.SearchforHelpOn1, &QAction::triggered, &w, &M::SearchforHelpOnClick);
  QObject::connect(w.About1, &QAction::triggered, &w, &M::AboutClick);
}

// Attaches one of the two menu bars. QMainWindow::setMenuBar deletes the bar
// it replaces, so the old one is taken out of the layout first and kept,
// hidden: a hidden bar's shortcuts do nothing.
void AttachMenu(TfrmMain& w, QMenuBar* bar) {
  QMenuBar* other = bar == w.mmCut ? w.mmPaste : w.mmCut;
  if (w.layout()->menuBar() == other) w.layout()->setMenuBar(nullptr);
  other->hide();
  if (w.layout()->menuBar() != bar) w.setMenuBar(bar);
  bar->show();
}

void ShowCloseRefusal() {
  tavrin::ShowError(QStringLiteral("処理を行っている間は終了できません。"));
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle(QStringLiteral("Tavrin"));
  setFont(tavrin::WindowFont());
  setBackgroundRole(QPalette::Button);

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Bevel1 = new TBevel(client);
  Bevel1->setObjectName("Bevel1");
  layout->addWidget(Bevel1);

  PageControl = new QTabWidget(client);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName(QStringLiteral("ページ"));
  PageControl->setUsesScrollButtons(false);
  BuildSplitPage(*this);
  BuildJoinPage(*this);
  PageControl->addTab(tabCut, QStringLiteral("分割"));
  PageControl->addTab(tabPaste, QStringLiteral("結合"));
  layout->addWidget(PageControl, 1);

  StatusBar = new tavrin::TStatusBar(client);
  StatusBar->SetPanelWidth(0, 32);
  StatusBar->SetPanelWidth(1, 80);
  StatusBar->OnDrawPanel = [this](QPainter& canvas, int panel, const QRect& rect) {
    StatusBarDrawPanel(canvas, panel, rect);
  };
  layout->addWidget(StatusBar);
  setCentralWidget(client);

  BuildSplitMenu(*this);
  BuildJoinMenu(*this);
  BuildSizeChoices(*this);
  ConnectHandlers(*this);

  frmMain = this;
  tavrin::SetDialogParent(this);
  FormCreate();

  resize(ClientWidth, ClientHeight + mmCut->sizeHint().height());
  setMinimumSize(MinimumWidth, MinimumHeight);
  connect(PageControl, &QTabWidget::currentChanged, this, &TfrmMain::PageControlChange);
  // A log-off or shutdown asks the same guard as a close.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    const bool mayAsk = manager.allowsInteraction();
    if (SessionEndQuery(mayAsk)) return;
    if (mayAsk) manager.release();
    manager.cancel();
  }, Qt::DirectConnection);
}

TfrmMain::~TfrmMain() {
  FormDestroy();
  delete FHelpWindow;
  FHelpWindow = nullptr;
  if (frmMain == this) frmMain = nullptr;
  if (tavrin::DialogParentWindow() == this) tavrin::SetDialogParent(nullptr);
}

void TfrmMain::FormCreate() {
  FHelpExists = QFileInfo(HelpFilePath()).isFile();

  // The pages' own parts: models, views and their starting state.
  InitCutPage();
  InitPastePage();
  InitJobPage(FCutJob, dlgNowCut, &TfrmMain::SetCutCommandsEnabled, &TfrmMain::CutThreadTerminate);
  InitJobPage(FPasteJob, dlgNowPaste, &TfrmMain::SetPasteCommandsEnabled, &TfrmMain::PasteThreadTerminate);

  PageControl->setCurrentWidget(tabCut);
  mnuCutSizeClick();
  AttachMenu(*this, mmCut);
  UpdateStatusBar();
  setAcceptDrops(true);
}

void TfrmMain::FormDestroy() { ClearPasteList(); }

// ---- the job runner and the two pages' jobs ------------------------------------

namespace tavrin {

void StartJob(const TJobPage& job, const TMakeWorker& makeWorker) {
  job.SetCommandsEnabled(false);
  // Until the worker runs no end event will come, so a failure on the way
  // is undone here; the worker, declared below, is freed before this runs.
  auto undo = qScopeGuard([&job] {
    job.FreeDialog();
    job.SetCommandsEnabled(true);
  });
  TProgressDialog* dialog = job.OpenDialog();
  std::unique_ptr<TThread> worker = makeWorker(*dialog);
  worker->OnTerminate = job.OnEnd;
  dialog->FThread = worker.get();
  dialog->show();
  worker->Start();
  worker.release();  // runs, and frees itself after its end event
  undo.dismiss();
}

void EndJob(const TJobPage& job, const std::function<void()>& report) {
  // The commands come back last, also when a step of the report fails, so
  // that the window can always be closed again.
  auto unlock = qScopeGuard([&job] { job.SetCommandsEnabled(true); });
  job.FreeDialog();  // first: no call of the worker can reach it any more
  report();
}

}  // namespace tavrin

template <class TDialog>
void TfrmMain::InitJobPage(tavrin::TJobPage& job, TDialog*& dialog, void (TfrmMain::*setCommandsEnabled)(bool),
                           void (TfrmMain::*onEnd)(tavrin::TThread*)) {
  job.SetCommandsEnabled = [this, setCommandsEnabled](bool enabled) { (this->*setCommandsEnabled)(enabled); };
  job.OpenDialog = [this, &dialog]() -> TProgressDialog* {
    if (dialog == nullptr) dialog = new TDialog(this);
    return dialog;
  };
  job.FreeDialog = [&dialog] {
    delete dialog;
    dialog = nullptr;
  };
  job.OnEnd = [this, onEnd](tavrin::TThread* sender) {
    tavrin::AskForAttention(this);  // before the end's boxes, which wait for an answer
    (this->*onEnd)(sender);
  };
}

void TfrmMain::ShowJobCheck(tavrin::TJobCheck check) {
  const std::string message = tavrin::JobCheckMessage(check);
  if (message.empty()) return;
  tavrin::ShowError(QString::fromStdString(message));
}

QString TfrmMain::HelpFilePath() const {
  // The program's real file, links resolved, with its extension replaced.
  QFileInfo program(QCoreApplication::applicationFilePath());
  const QString real = program.canonicalFilePath().isEmpty() ? program.absoluteFilePath()
                                                             : program.canonicalFilePath();
  const QFileInfo file(real);
  const QString name = file.fileName();
  const qsizetype dot = name.lastIndexOf('.');
  const QString base = dot >= 0 ? name.left(dot) : name;
  return file.absolutePath() + '/' + base + QStringLiteral(".hlp");
}

void TfrmMain::PageControlChange() {
  AttachMenu(*this, PageControl->currentWidget() == tabPaste ? mmPaste : mmCut);
  UpdateStatusBar();
}

void TfrmMain::UpdateStatusBar() {
  const bool join = PageControl->currentWidget() == tabPaste;
  StatusBar->Panel(0)->setAccessibleName(join ? QStringLiteral("結合") : QStringLiteral("分割"));
  if (join) {
    StatusBar->SetPanelWidth(1, 80);
    StatusBar->SetPanelText(1, QString::fromStdString(tavrin::CommaStr(PasteCount())) + QStringLiteral(" ファイル"));
    const QString total = QStringLiteral("ファイルサイズ : ") + QString::fromStdString(tavrin::CommaStr(FPasteTotal)) +
                          QStringLiteral("バイト");
    StatusBar->SetPanelText(2, total);
    StatusBar->Panel(2)->setAccessibleName(total);
    StatusBar->Panel(2)->setAccessibleDescription(QString());
  } else {
    StatusBar->SetPanelWidth(1, 150);
    StatusBar->SetPanelText(1, tavrin::SizeStatusText(FSplitSize));
    // Panel 2 is built at each paint; what a reader gets until then:
    const QString source = FromNative(FSourceFile);
    StatusBar->Panel(2)->setAccessibleName(source.isEmpty() ? QStringLiteral("指定なし")
                                                            : QStringLiteral("元ファイル : ") + source);
    StatusBar->Panel(2)->setAccessibleDescription(source);
  }
  StatusBar->Panel(1)->setAccessibleName(StatusBar->PanelText(1));
  for (int i = 0; i < tavrin::TStatusBar::PanelCount; ++i) StatusBar->Panel(i)->update();
}

void TfrmMain::StatusBarDrawPanel(QPainter& canvas, int panel, const QRect& rect) {
  canvas.fillRect(rect, palette().color(QPalette::Button));
  const bool join = PageControl->currentWidget() == tabPaste;
  if (panel == 0) {
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    const QIcon icon = tavrin::PageIcon(join ? tavrin::PicturePaste : tavrin::PictureCut);
    const QPixmap picture = icon.pixmap(QSize(tavrin::PagePictureSize, tavrin::PagePictureSize), ratio);
    canvas.drawPixmap(rect.left() + 8, rect.top(), picture);
    return;
  }
  if (panel != 2) return;

  QString text;
  if (join) {
    text = StatusBar->PanelText(2);
  } else if (FSourceFile.empty()) {
    text = QStringLiteral("指定なし");
  } else {
    const QString prefix = QStringLiteral("元ファイル : ");
    const QFontMetrics metrics(canvas.font());
    const int available = rect.width() - metrics.horizontalAdvance(prefix) - rect.height();
    const std::string fitted = tavrin::FitPathToWidth(FSourceFile, available, [&metrics](const std::string& s) {
      return metrics.horizontalAdvance(FromNative(s));
    });
    text = prefix + FromNative(fitted);
  }
  // One line, vertically centred, clipped; "&" is drawn as it is.
  canvas.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  QWidget* panel2 = StatusBar->Panel(2);
  if (panel2->accessibleName() != text) panel2->setAccessibleName(text);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  setAcceptDrops(false);
  if (FHelpWindow) FHelpWindow->close();
  event->accept();
}

bool TfrmMain::FormCloseQuery() {
  // The Execute buttons are disabled from a job's start to its end.
  const bool canClose = btnCut->isEnabled() && btnPaste->isEnabled();
  if (!canClose) ShowCloseRefusal();
  return canClose;
}

bool TfrmMain::SessionEndQuery(bool mayAsk) {
  if (btnCut->isEnabled() && btnPaste->isEnabled()) {
    // Agreed: should the log-off be called off elsewhere, the window stays
    // open but takes no more drops, as after an accepted close.
    setAcceptDrops(false);
    return true;
  }
  if (mayAsk) ShowCloseRefusal();
  return false;
}

void TfrmMain::mnuCutExitClick() { close(); }

void TfrmMain::SearchforHelpOnClick() {
  if (!FHelpExists) return;
  if (!FHelpWindow) FHelpWindow = new THelpWindow(HelpFilePath());
  FHelpWindow->ShowFinder();
}

void TfrmMain::AboutClick() {
  TfrmAbout box(this);
  box.exec();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  // The URLs' own bytes, never their decoded text: a name that is no UTF-8
  // would turn into another name (or none) on the way.
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    std::string path = tavrin::NativeFromUrl(url);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  raise();
  activateWindow();
  // Handled after the drop has finished, so that a warning box does not hold
  // up the file manager that dropped the files.
  QMetaObject::invokeMethod(this, [this, paths] { DropFiles(paths); }, Qt::QueuedConnection);
}

void TfrmMain::OpenFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  PageControl->setCurrentWidget(paths.size() == 1 ? tabCut : tabPaste);  // PageControlChange runs
  DropFiles(paths);
}

void TfrmMain::OpenCommandLineFiles(const std::vector<std::string>& paths) {
  std::vector<tavrin::TRefusedFile> refused;
  const std::vector<std::string> openable = tavrin::OpenableFiles(paths, refused);
  if (!refused.empty()) {
    QString text = QStringLiteral("次のファイルを開けませんでした。");
    for (const tavrin::TRefusedFile& file : refused)
      text += QLatin1Char('\n') + FromNative(file.Path) + QStringLiteral(" : ") + QString::fromUtf8(file.Reason);
    tavrin::ShowError(text);
  }
  OpenFiles(openable);
}

void TfrmMain::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (PageControl->currentWidget() == tabPaste) {
    DropPasteFiles(paths);
    UpdateStatusBar();
  } else {
    SetCutSource(paths.front());
    UpdateStatusBar();
  }
}
