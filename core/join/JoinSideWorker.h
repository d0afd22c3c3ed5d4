#pragma once
// What the join page's three workers (join, verify, repair) share beyond
// TWorkerThread: the progress line handed over as a value. FMessage carries
// it to UpdateMessage here, as it carries an error text to ShowError in
// TellError and the join's question in TPasteThread::AskJoinAnyway; no other
// code of the workers touches it.

#include <string>

#include "workers/WorkerThread.h"

namespace tavrin {

class TJoinSideWorker : public TWorkerThread {
public:
  using TWorkerThread::TWorkerThread;

protected:
  // Shows `line` as the progress line (without waiting, Progress.h).
  void Say(TProgressMeter& progress, const std::string& line) {
    FMessage = line;
    UpdateMessage(progress);
  }
};

}  // namespace tavrin
