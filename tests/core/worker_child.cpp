// A split or a join in a process of its own, for tests that end it by a
// signal at a chosen point of the copy:
//
//   tavrin_worker_child split|resplit|join STOP nameless|named ARGS...
//     split   ARGS: SOURCE PIECE_SIZE FOLDER
//     resplit ARGS: as split, with checksum files, answering Yes to each
//                   overwrite question (a set written again)
//     join    ARGS: TARGET SOURCE...
//
// The copy goes through the buffer and progress is reported with each
// piece's or file's line and after every block. At the STOP-th report (the
// first comes with the first line, before any byte) the worker's thread
// prints "ready" and waits there for the signal, with the current piece or
// the joined file half written. The signals are handled as by the program.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeWindowThread.h"
#include "MyThread.h"
#include "workers/StartUp.h"
#include "TestSystems.h"

namespace {

using namespace tavrin;

// Counts the worker's progress reports and holds the worker at the chosen one.
class TStoppingWindowThread : public test::TFakeWindowThread {
public:
  explicit TStoppingWindowThread(int stopAt) : FStopAt(stopAt) {}
  void Report(std::function<void()> call) override {
    if (++FReports == FStopAt) {
      std::puts("ready");
      std::fflush(stdout);
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    test::TFakeWindowThread::Report(std::move(call));
  }

private:
  const int FStopAt;
  int FReports = 0;  // the worker's thread only
};

class TSilentView : public IProgressView {
public:
  bool Yes = false;  // answer each question Yes
  void SetMessage(const std::string&) override {}
  void SetProgress(std::int64_t, std::int64_t) override {}
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    if (Yes) return IDYES;
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    return IDCANCEL;
  }
};

int Run(TStoppingWindowThread& window, TThread& worker) {
  bool ended = false;
  worker.OnTerminate = [&](TThread*) { ended = true; };
  worker.Start();
  window.PumpUntil([&] { return ended; }, std::chrono::minutes(5));
  return 3;  // it should never end by itself
}

}  // namespace

int main(int argc, char** argv) {
  StartProgram();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 5) return 2;
  TStoppingWindowThread window(std::atoi(args[1].c_str()));
  const test::TNamedTemporaries named;
  const os::TSystem& system = args[2] == "named" ? named : os::RealSystem();
  TSilentView view;
  if ((args[0] == "split" || args[0] == "resplit") && args.size() == 6) {
    TCutThread worker(window);
    worker.FChecksums = view.Yes = args[0] == "resplit";
    worker.FreeOnTerminate = false;
    worker.FSourceFile = args[3];
    worker.FPieceSize = std::atoll(args[4].c_str());
    worker.FDestFolder = args[5];
    worker.FDialog = &view;
    worker.FSystem = &system;
    worker.FProgressInterval = std::chrono::milliseconds(0);
    worker.FCopyWay = os::TCopyWay::Buffer;  // a report after every block
    return Run(window, worker);
  }
  if (args[0] == "join") {
    TPasteThread worker(window);
    worker.FreeOnTerminate = false;
    worker.FTargetFile = args[3];
    worker.FFiles.assign(args.begin() + 4, args.end());
    worker.FDialog = &view;
    worker.FSystem = &system;
    worker.FProgressInterval = std::chrono::milliseconds(0);
    worker.FCopyWay = os::TCopyWay::Buffer;
    return Run(window, worker);
  }
  return 2;
}
