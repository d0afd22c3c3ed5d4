#pragma once
// What a worker shows while it copies, the progress line and the bytes done,
// handed to its progress view a few times a second at most, whatever the
// number of pieces: the copy never waits for the window.

#include <chrono>
#include <cstdint>
#include <string>

#include "workers/WorkerPorts.h"

namespace tavrin {

class TProgressMeter {
public:
  using TClock = std::chrono::steady_clock;
  // Long enough that a split into thousands of small pieces reports a handful
  // of times, short enough that the bar moves smoothly.
  static constexpr std::chrono::milliseconds DefaultInterval{200};

  // `view` may be null (nothing shown). Call on the worker's thread only.
  // `now` is the clock (tests pass their own).
  TProgressMeter(IWindowThread& window, IProgressView* view, std::int64_t total,
                 std::chrono::milliseconds interval = DefaultInterval,
                 TClock::time_point (*now)() = &TClock::now);

  // A new progress line (the piece or file now at work): reported at once
  // unless another line went out less than the interval ago, else held for
  // the next report. So each line of a slow piece shows while it is written.
  void Say(std::string line);
  // Bytes copied: reported when the last report is older than the interval.
  void Add(std::int64_t bytes);
  // Reports what is held, if anything: before the worker waits for the disk,
  // and at the end.
  void Flush();


private:
  bool Due(TClock::time_point last) const;
  IWindowThread& FWindow;
  IProgressView* FView;
  std::int64_t FTotal;
  std::chrono::milliseconds FInterval;
  TClock::time_point (*FNow)();
  std::int64_t FDone = 0;
  std::string FLine;
  bool FLineHeld = false;  // FLine is newer than what the view shows
  bool FReported = false;  // the times and FReportedDone below are set
  std::int64_t FReportedDone = 0;
  TClock::time_point FLastReport;
  TClock::time_point FLastLine;
};

}  // namespace tavrin
