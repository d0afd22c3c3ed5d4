// What the progress view hears of a worker: every line and count when the
// interval is zero, else the first at once and the rest held until a flush.

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Progress.h"

namespace tavrin {
namespace {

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

using ::testing::ElementsAre;

TEST(ProgressMeter, WithNoIntervalEveryLineAndCountIsReported) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 10, std::chrono::milliseconds(0));
  meter.Say("a");
  meter.Add(4);
  meter.Say("b");
  meter.Add(6);
  meter.Flush();  // nothing new
  EXPECT_THAT(view.Log, ElementsAre("a", "0/10", "4/10", "b", "4/10", "10/10"));
  EXPECT_EQ(window.Reports, 4);
}

TEST(ProgressMeter, WithinTheIntervalTheLatestIsHeldUntilAFlush) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 1000, std::chrono::hours(1));
  meter.Say("piece.000");  // the first report goes at once
  for (int i = 1; i <= 500; ++i) {
    meter.Add(2);
    meter.Say("piece." + std::to_string(i));
  }
  EXPECT_THAT(view.Log, ElementsAre("piece.000", "0/1000"));
  meter.Flush();
  meter.Flush();
  EXPECT_THAT(view.Log, ElementsAre("piece.000", "0/1000", "piece.500", "1000/1000"));
  EXPECT_EQ(window.Reports, 2);
}

TEST(ProgressMeter, AnEmptyRunStillReportsItsEnd) {
  TInlineWindow window;
  TLogView view;
  TProgressMeter meter(window, &view, 0, std::chrono::hours(1));
  meter.Flush();
  EXPECT_THAT(view.Log, ElementsAre("0/0"));
}

}  // namespace
}  // namespace tavrin
