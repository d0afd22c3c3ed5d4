/*
 * Report either runs the call and waits for the pump, or just posts it, depending on
 * ReportsInStep.
 */
#include "FakeWindowThread.h"

#include <utility>

namespace tavrin::test {

void TFakeWindowThread::Report(std::function<void()> call) {
  if (ReportsInStep) {
    RunAndWait(std::move(call));
  } else {
    Post(std::move(call));
  }
}

}  // namespace tavrin::test
