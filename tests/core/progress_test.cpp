// What the progress view hears of a worker: every line and count when the
// interval is zero; else at most one line and one count per interval, the
// latest held until then or until a flush.

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "workers/Progress.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Runs reports at once on the calling thread and counts them.
class TInlineWindow : public IWindowThread {
public:
  void RunAndWait(std::function<void()> call) override { call(); }
  void Post(std::function<void()> call) override { call(); }
  void Report(std::function<void()> call) override {
    ++Reports;
    call();
  }
  int Reports = 0;
};

class TLogView : public IProgressView {
public:
  void SetMessage(const std::string& text) override { Log.push_back(text); }
  void SetProgress(std::int64_t done, std::int64_t total) override {
    Log.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return IDOK; }
  std::vector<std::string> Log;
};

// The test's clock: moves only when the test moves it.
TProgressMeter::TClock::time_point Now;
TProgressMeter::TClock::time_point TestClock() { return Now; }

TEST(ProgressMeter, WithNoIntervalEveryLineAndCountIsReported) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 10, 0ms, &TestClock);
  meter.Say("a");
  meter.Add(4);
  meter.Say("b");
  meter.Add(6);
  meter.Flush();  // nothing new
  EXPECT_THAT(view.Log, ElementsAre("a", "0/10", "4/10", "b", "4/10", "10/10"));
  EXPECT_EQ(window.Reports, 4);
}

TEST(ProgressMeter, ManySmallPiecesReportAFewTimesAndTheLatestAtTheEnd) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 1000, 200ms, &TestClock);
  meter.Say("piece.000");  // the first goes at once
  for (int i = 1; i <= 500; ++i) {
    Now += 1ms;
    meter.Add(2);
    meter.Say("piece." + std::to_string(i));
  }
  // 0.5 s of pieces: a report each 200 ms with the line then held, not one per piece.
  EXPECT_THAT(view.Log, ElementsAre("piece.000", "0/1000", "piece.199", "400/1000", "piece.399", "800/1000"));
  meter.Flush();
  meter.Flush();  // nothing new
  EXPECT_THAT(view.Log, ElementsAre("piece.000", "0/1000", "piece.199", "400/1000", "piece.399", "800/1000",
                                    "piece.500", "1000/1000"));
  EXPECT_EQ(window.Reports, 4);
}

TEST(ProgressMeter, TheLineOfASlowPieceShowsAtOnce) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 300, 200ms, &TestClock);
  meter.Say("piece.000");
  Now += 5s;
  meter.Add(100);  // the piece's last bytes, reported
  meter.Say("piece.001");  // straight after: shown though a count just went out
  EXPECT_THAT(view.Log, ElementsAre("piece.000", "0/300", "100/300", "piece.001", "100/300"));
}

TEST(ProgressMeter, AnEmptyRunStillReportsItsEnd) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 0, 200ms, &TestClock);
  meter.Flush();
  EXPECT_THAT(view.Log, ElementsAre("0/0"));
}

}  // namespace
}  // namespace tavrin
