#pragma once
// The two narrow interfaces through which a worker reaches the windows.
// The Qt side implements them in ui/; the tests implement them with
// scripted fakes, so every worker path runs without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "text/Language.h"

namespace tavrin {

// Button codes that a message box hands back (the values callers compare with).
enum TButton : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7, IDYESTOALL = 12 };

// Message box flags: buttons in the low nibble, icon in the next one.
enum TBoxFlags : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNO = 0x04,
  MB_YESALLNO = 0x08,  // Yes, Yes to all (IDYESTOALL), No
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,  // the second button (No) is the default
  // Which question this is, for a console that answers questions from its
  // command line's flags; a window ignores it.
  MB_ASKS_OLD_PIECES = 0x1000,  // remove the pieces an earlier split left?
};

// The captions of the workers' boxes.
inline constexpr TText ConfirmCaption{"確認", "Confirm"};
inline constexpr TText ErrorCaption{"エラー", "Error"};

// The window thread, seen from a worker.
class IWindowThread {
public:
  virtual ~IWindowThread() = default;
  // Runs `call` on the window thread and returns when it has run. An exception
  // thrown by `call` is thrown again here, in the calling thread.
  virtual void RunAndWait(std::function<void()> call) = 0;
  // Queues `call` to run on the window thread later and returns at once.
  virtual void Post(std::function<void()> call) = 0;
  // Hands over `call`, which shows the worker's progress and answers nothing.
  // The window posts it, so the copy never waits for a repaint; a stand-in
  // for tests may run it in step with the worker instead, so that a test can
  // act at a chosen report.
  virtual void Report(std::function<void()> call) { Post(std::move(call)); }
};

// The progress dialog of one worker (its FDialog). Every method is called on
// the window thread only.
class IProgressView {
public:
  virtual ~IProgressView() = default;
  virtual void SetMessage(const std::string& text) = 0;  // the one progress line
  // Bytes done of the whole work, a few times a second at most.
  virtual void SetProgress(std::int64_t done, std::int64_t total) = 0;
  virtual void HideView() = 0;
  virtual void ShowView() = 0;
  // An application-modal box; returns the button that closed it (TButton).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

}  // namespace tavrin
