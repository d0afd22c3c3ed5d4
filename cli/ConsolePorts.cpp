#include "ConsolePorts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "CliText.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavrin::cli {

bool ErrorIsTerminal() {
#ifdef _WIN32
  return ::_isatty(::_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) == 1;
#endif
}

TConsoleView::TConsoleView(TAnswers answers, bool showProgress) : FAnswers(answers), FShowProgress(showProgress) {}

TConsoleView::~TConsoleView() { EndProgressLine(); }

void TConsoleView::SetMessage(const std::string& text) {
  FLine = text;
  // Drawn with the bytes that come with it (a worker reports both at once),
  // so that a new stage's line starts on a line of its own.
  FLineHeld = true;
}

void TConsoleView::SetProgress(std::int64_t done, std::int64_t total) {
  // A new total, or a count that starts again, is a new stage (the split's
  // recovery files after its pieces, the repair's rebuild after its check):
  // it gets a line of its own, so that no line runs past 100% or back to 0%.
  if (total != FTotal || done < FDone) {
    EndProgressLine();
    FTotal = total;
  }
  FDone = done;
  // A stage of unknown length shows its line without a percentage.
  const int percent = total > 0 ? static_cast<int>(std::min(done, total) * 100 / total) : -1;
  if (percent == FPercent && !FLineHeld) return;
  FPercent = percent;
  DrawProgress();
}

// "\r" back to the line's start, ESC [K clears what a longer line left.
void TConsoleView::DrawProgress() {
  FLineHeld = false;
  if (!FShowProgress) return;
  if (FPercent >= 0) {
    std::fprintf(stderr, "\r%3d%%  %s\x1b[K", FPercent, FLine.c_str());
  } else {
    std::fprintf(stderr, "\r%s\x1b[K", FLine.c_str());
  }
  std::fflush(stderr);
  FLineOpen = true;
}

void TConsoleView::EndProgressLine() {
  if (!FLineOpen) return;
  std::fputc('\n', stderr);
  FLineOpen = false;
}

int TConsoleView::AnswerOf(unsigned flags) const {
  const unsigned buttons = flags & 0x0Fu;
  if (buttons == MB_YESALLNO) return FAnswers.Overwrite ? IDYESTOALL : IDNO;
  if (buttons == MB_YESNO) {
    if ((flags & MB_ASKS_OLD_PIECES) != 0) return FAnswers.RemoveOldPieces ? IDYES : IDNO;
    return (flags & MB_DEFBUTTON2) != 0 ? IDNO : IDYES;
  }
  // The change-disk question: no disk can be changed here.
  if (buttons == MB_OKCANCEL) return IDCANCEL;
  return IDOK;
}

int TConsoleView::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  EndProgressLine();
  const int answer = AnswerOf(flags);
  if ((flags & 0x0Fu) == MB_OK) {
    std::fprintf(stderr, "tavrin-cli: %s\n", text.c_str());
  } else {
    const char* word = answer == IDYES || answer == IDYESTOALL ? Text("yes", "はい")
                       : answer == IDNO                         ? Text("no", "いいえ")
                       : answer == IDCANCEL                     ? Text("cancel", "キャンセル")
                                                                : "OK";
    std::fprintf(stderr, "tavrin-cli: [%s] %s -> %s\n", caption.c_str(), text.c_str(), word);
  }
  std::fflush(stderr);
  return answer;
}

}  // namespace tavrin::cli
