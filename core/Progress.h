#pragma once
// The bytes a worker has done, handed to its progress view a few times a
// second at most, whatever the number of pieces: the copy never waits for the
// window.

#include <chrono>
#include <cstdint>

#include "WorkerPorts.h"

namespace tavrin {

class TProgressMeter {
public:
  // Long enough that a join of thousands of small pieces posts a handful of
  // updates, short enough that the bar moves smoothly.
  static constexpr std::chrono::milliseconds DefaultInterval{200};

  // `view` may be null (no progress shown). Call on the worker's thread only.
  TProgressMeter(IWindowThread& window, IProgressView* view, std::int64_t total,
                 std::chrono::milliseconds interval = DefaultInterval);

  void Add(std::int64_t bytes);  // posts when the interval has passed since the last post
  void Finish();                 // posts the state now

  std::int64_t Done() const noexcept { return FDone; }

private:
  void PostNow();
  IWindowThread& FWindow;
  IProgressView* FView;
  std::int64_t FTotal;
  std::chrono::milliseconds FInterval;
  std::int64_t FDone = 0;
  std::chrono::steady_clock::time_point FLastPost;
};

}  // namespace tavrin
