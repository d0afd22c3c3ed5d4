#pragma once
// The progress view of tavrin-cli. Errors and the questions with the answer
// taken go to standard error; the progress line and percentage go there
// too, on one line rewritten in place (a line for each stage of a job), but
// only when standard error is a terminal (a script's log gets no progress).

#include <cstdint>
#include <string>

#include "workers/WorkerPorts.h"

namespace tavrin::cli {

// How the questions a flag can answer are answered. Every other question
// takes its default: a check question ("join unchecked?", "join an
// incomplete set?") is never answered Yes from the command line.
struct TAnswers {
  bool Overwrite = true;         // as GNU split and cp; --no-overwrite
  bool RemoveOldPieces = false;  // --remove-old-pieces
};

class TConsoleView : public IProgressView {
public:
  TConsoleView(TAnswers answers, bool showProgress);
  ~TConsoleView() override;

  void SetMessage(const std::string& text) override;
  void SetProgress(std::int64_t done, std::int64_t total) override;
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  // Ends the progress line, so that what follows starts on a line of its own.
  void EndProgressLine();

private:
  void DrawProgress();
  int AnswerOf(unsigned flags) const;

  const TAnswers FAnswers;
  const bool FShowProgress;
  bool FLineOpen = false;  // the progress line is on the terminal, unended
  std::string FLine;
  bool FLineHeld = false;  // FLine is newer than what the terminal shows
  std::int64_t FTotal = -1;  // of the stage shown; -1 before the first
  std::int64_t FDone = 0;    // of the stage shown
  int FPercent = -1;         // -1: none shown
};

// Whether standard error is a terminal.
bool ErrorIsTerminal();

}  // namespace tavrin::cli
