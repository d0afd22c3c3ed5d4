#pragma once
// The real split and join workers run for a test: the worker on its own
// thread, the test's thread playing the window thread with a scripted view.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeWindowThread.h"
#include "MyThread.h"
#include "support/ScriptedView.h"

namespace tavrin::test {

template <class TWindow = TFakeWindowThread>
struct TWorkerRuns {
  // Owned by the test (they don't free themselves), reporting every block.
  std::unique_ptr<TCutThread> NewSplit(const std::string& source, std::int64_t pieceSize, const std::string& folder) {
    auto worker = std::make_unique<TCutThread>(Window);
    worker->FreeOnTerminate = false;
    worker->FSourceFile = source;
    worker->FPieceSize = pieceSize;
    worker->FDestFolder = folder;
    worker->FDialog = &View;
    worker->FProgressInterval = std::chrono::milliseconds(0);
    return worker;
  }

  std::unique_ptr<TPasteThread> NewJoin(const std::vector<std::string>& files, const std::string& target) {
    auto worker = std::make_unique<TPasteThread>(Window);
    worker->FreeOnTerminate = false;
    worker->FTargetFile = target;
    worker->FFiles = files;
    worker->FDialog = &View;
    worker->FProgressInterval = std::chrono::milliseconds(0);
    return worker;
  }

  // Starts the worker and pumps its calls until its end event has run.
  // False when it did not end in time.
  bool Run(TThread& worker) {
    bool ended = false;
    worker.OnTerminate = [&](TThread*) { ended = true; };
    worker.Start();
    return Window.PumpUntil([&] { return ended; });
  }

  TWindow Window;
  TScriptedView View{Window};
};

}  // namespace tavrin::test
