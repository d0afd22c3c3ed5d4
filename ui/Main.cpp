// The shell of the main window: the tabs, the menu-bar swap, the status bar,
// the close guard, help, About and dropped or command-line files.

#include "Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSessionManager>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "About.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "Fonts.h"
#include "HelpWindow.h"
#include "NativePath.h"
#include "Pictures.h"
#include "SessionInhibitor.h"
#include "join/SetCommand.h"
#include "StatusBar.h"

TfrmMain* frmMain = nullptr;

using tavrin::FromNative;

namespace {

// Designed client area and limits of the window.
constexpr int ClientWidth = 528;
constexpr int ClientHeight = 457;
constexpr int MinimumWidth = 370;
constexpr int MinimumHeight = 300;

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

// Attaches one of the two menu bars. QMainWindow::setMenuBar deletes the bar
// it replaces, so the old one is taken out of the layout first and kept,
// hidden: a hidden bar's shortcuts do nothing.
void AttachMenu(QMainWindow& w, QMenuBar* bar, QMenuBar* other) {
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
  frmMain = this;
  tavrin::SetDialogParent(this);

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
  tabCut = new TCutPage(this);
  tabPaste = new TPastePage(this);
  PageControl->addTab(tabCut, QStringLiteral("分割"));
  PageControl->addTab(tabPaste, QStringLiteral("結合"));
  layout->addWidget(PageControl, 1);
  for (tavrin::TPage* page : {static_cast<tavrin::TPage*>(tabCut), static_cast<tavrin::TPage*>(tabPaste)}) {
    connect(page, &tavrin::TPage::StatusChanged, this, &TfrmMain::UpdateStatusBar);
    connect(page, &tavrin::TPage::BusyChanged, this, &TfrmMain::PageBusyChanged);
    connect(page, &tavrin::TPage::HelpRequested, this, &TfrmMain::SearchforHelpOnClick);
    connect(page, &tavrin::TPage::AboutRequested, this, &TfrmMain::AboutClick);
    connect(page, &tavrin::TPage::ExitRequested, this, &TfrmMain::mnuCutExitClick);
  }

  StatusBar = new tavrin::TStatusBar(client);
  StatusBar->SetPanelWidth(0, 32);
  StatusBar->SetPanelWidth(1, 80);
  StatusBar->OnDrawPanel = [this](QPainter& canvas, int panel, const QRect& rect) {
    StatusBarDrawPanel(canvas, panel, rect);
  };
  layout->addWidget(StatusBar);
  setCentralWidget(client);

  FormCreate();

  resize(ClientWidth, ClientHeight + tabCut->MenuBar()->sizeHint().height());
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
  PageControl->setCurrentWidget(tabCut);
  AttachMenu(*this, tabCut->MenuBar(), tabPaste->MenuBar());
  UpdateStatusBar();
  setAcceptDrops(true);
}

void TfrmMain::FormDestroy() { tabPaste->ClearPasteList(); }

tavrin::TPage* TfrmMain::ShownPage() const {
  return PageControl->currentWidget() == tabPaste ? static_cast<tavrin::TPage*>(tabPaste) : tabCut;
}

bool TfrmMain::AnyPageBusy() const { return tabCut->IsBusy() || tabPaste->IsBusy(); }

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
  tavrin::TPage* shown = ShownPage();
  tavrin::TPage* hidden = shown == tabCut ? static_cast<tavrin::TPage*>(tabPaste) : tabCut;
  AttachMenu(*this, shown->MenuBar(), hidden->MenuBar());
  UpdateStatusBar();
}

void TfrmMain::UpdateStatusBar() {
  tavrin::TPage* shown = ShownPage();
  StatusBar->Panel(0)->setAccessibleName(PageControl->tabText(PageControl->currentIndex()));
  shown->ShowStatus(*StatusBar);
  StatusBar->Panel(1)->setAccessibleName(StatusBar->PanelText(1));
  for (int i = 0; i < tavrin::TStatusBar::PanelCount; ++i) StatusBar->Panel(i)->update();
}

void TfrmMain::StatusBarDrawPanel(QPainter& canvas, int panel, const QRect& rect) {
  canvas.fillRect(rect, palette().color(QPalette::Button));
  const tavrin::TPage* shown = ShownPage();
  if (panel == 0) {
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    const QIcon icon = tavrin::PageIcon(shown->StatusPicture());
    const QPixmap picture = icon.pixmap(QSize(tavrin::PagePictureSize, tavrin::PagePictureSize), ratio);
    canvas.drawPixmap(rect.left() + 8, rect.top(), picture);
    return;
  }
  if (panel != 2) return;
  const QString text = shown->StatusDetail(QFontMetrics(canvas.font()), rect.width() - rect.height());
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
  const bool canClose = !AnyPageBusy();
  if (!canClose) ShowCloseRefusal();
  return canClose;
}

bool TfrmMain::SessionEndQuery(bool mayAsk) {
  if (!AnyPageBusy()) {
    // Agreed: should the log-off be called off elsewhere, the window stays
    // open but takes no more drops, as after an accepted close.
    setAcceptDrops(false);
    return true;
  }
  if (mayAsk) ShowCloseRefusal();
  return false;
}

void TfrmMain::PageBusyChanged() {
  if (AnyPageBusy()) {
    if (!FInhibitor) FInhibitor = new tavrin::TSessionInhibitor(this);
    FInhibitor->Hold(QStringLiteral("ファイルの分割または結合を行っています。"));
  } else if (FInhibitor) {
    FInhibitor->Release();
  }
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

void TfrmMain::OpenFiles(const std::vector<std::string>& paths, std::size_t given) {
  if (paths.empty()) return;
  PageControl->setCurrentWidget(given == 1 ? static_cast<QWidget*>(tabCut) : tabPaste);  // PageControlChange runs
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
  // One file that came as a piece of a set opens its set on the join page.
  if (paths.size() == 1 && openable.size() == 1 && tavrin::CameAsPieceOfASet(openable.front())) {
    PageControl->setCurrentWidget(tabPaste);
    tabPaste->AddSetOf(openable.front());
    UpdateStatusBar();
    return;
  }
  OpenFiles(openable, paths.size());
}

void TfrmMain::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  ShownPage()->TakeFiles(paths);
  UpdateStatusBar();
}
