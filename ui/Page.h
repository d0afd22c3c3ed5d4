#pragma once
// A page of the main window (the split page, the join page): it owns its
// controls, its menu bar, its pop-ups, its list and its state, and answers
// the window's questions about itself. The window keeps the tabs, attaches
// the shown page's menu bar, guards the close and routes drops.

#include <QString>
#include <QWidget>

#include "Pictures.h"
#include "platform/System.h"
#include <string>
#include <vector>

class QFontMetrics;
class QMenuBar;

namespace tavrin {

class TStatusBar;

class TPage : public QWidget {
  Q_OBJECT
public:
  // `owner` is the main window, the owner of the page's dialogs and menu bar;
  // `picture` the page's picture in panel 0 of the status bar.
  TPage(QWidget* owner, TPagePicture picture) : FOwner(owner), FPicture(picture) {}

  virtual QMenuBar* MenuBar() const = 0;
  // True from a job's start to its end: the window may not close.
  bool IsBusy() const { return FBusy; }
  // The system the page's job checks and workers ask; tests put in their own.
  const os::TSystem* FSystem = &os::RealSystem();
  TPagePicture StatusPicture() const { return FPicture; }
  // Puts the page's texts into panels 1 and 2 of the status bar.
  virtual void ShowStatus(TStatusBar& bar) const = 0;
  // The text painted in panel 2, `width` pixels wide in `metrics`.
  virtual QString StatusDetail(const QFontMetrics& metrics, int width) const = 0;
  // Files dropped on the page, or named on the command line, in order.
  virtual void TakeFiles(const std::vector<std::string>& paths) = 0;

signals:
  void StatusChanged();   // what ShowStatus shows has changed
  void HelpRequested();   // the help menu's topic search
  void AboutRequested();  // the help menu's About
  void ExitRequested();   // the file menu's Exit
  void BusyChanged();     // a job started or ended

protected:
  QWidget* Owner() const { return FOwner; }
  void SetBusy(bool busy) {
    if (FBusy == busy) return;
    FBusy = busy;
    emit BusyChanged();
  }
  void UpdateStatusBar() { emit StatusChanged(); }

private:
  QWidget* FOwner;
  TPagePicture FPicture;
  bool FBusy = false;
};

}  // namespace tavrin
