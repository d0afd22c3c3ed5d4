#pragma once
// While it lives, a worker's progress reports wait for the window thread, as
// its questions do, so a job that a test starts stays at its first report
// until the test runs the events again: the test can act "during" the job
// without racing it. The program itself posts its reports.

#include "WindowThread.h"

namespace tavrin::test {

class TReportsInStep {
public:
  TReportsInStep() { WindowThread().SetReportsInStep(true); }
  ~TReportsInStep() { WindowThread().SetReportsInStep(false); }
  TReportsInStep(const TReportsInStep&) = delete;
  TReportsInStep& operator=(const TReportsInStep&) = delete;
};

}  // namespace tavrin::test
