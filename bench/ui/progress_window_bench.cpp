// Runs the real split or join worker behind the real progress dialog, on the
// window thread the program uses, and counts what reached the window: how
// many progress lines and counts, how many a second, and the window thread's
// own CPU time. Not a test: run it by hand on a quiet machine.
//
//   QT_QPA_PLATFORM=offscreen build/bin/progress_window_bench split SOURCE PIECE_SIZE FOLDER
//   QT_QPA_PLATFORM=offscreen build/bin/progress_window_bench join TARGET SOURCE...
//
// FOLDER must be empty and TARGET must not exist (no question is answered).

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "MyThread.h"
#include "NowCut.h"
#include "NowPaste.h"
#include "WindowThread.h"

namespace {

using namespace tavrin;

// Passes everything on to the dialog and counts it.
class TCountingView : public IProgressView {
public:
  explicit TCountingView(IProgressView& dialog) : FDialog(dialog) {}
  void SetMessage(const std::string& text) override {
    ++Lines;
    FDialog.SetMessage(text);
  }
  void SetProgress(std::int64_t done, std::int64_t total) override {
    ++Counts;
    FDialog.SetProgress(done, total);
  }
  void HideView() override { FDialog.HideView(); }
  void ShowView() override { FDialog.ShowView(); }
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    return IDCANCEL;
  }
  long Lines = 0;
  long Counts = 0;

private:
  IProgressView& FDialog;
};

double ThreadCpuSeconds() {
  rusage use{};
  ::getrusage(RUSAGE_THREAD, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

int Usage() {
  std::fputs("usage: progress_window_bench split SOURCE PIECE_SIZE FOLDER\n"
             "       progress_window_bench join TARGET SOURCE...\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) return Usage();

  QWidget owner;
  std::unique_ptr<TProgressDialog> dialog;
  TThread* worker = nullptr;
  bool succeeded = false;
  const bool* result = nullptr;
  if (args[0] == "split" && args.size() == 4) {
    dialog = std::make_unique<TdlgNowCut>(&owner);
    auto* split = new TCutThread(WindowThread());
    split->FSourceFile = args[1];
    split->FPieceSize = std::atoll(args[2].c_str());
    split->FDestFolder = args[3];
    result = &split->FSucceeded;
    worker = split;
  } else if (args[0] == "join") {
    dialog = std::make_unique<TdlgNowPaste>(&owner);
    auto* join = new TPasteThread(WindowThread());
    join->FTargetFile = args[1];
    join->FFiles.assign(args.begin() + 2, args.end());
    result = &join->FSucceeded;
    worker = join;
  } else {
    return Usage();
  }
  TCountingView view(*dialog);
  if (auto* split = dynamic_cast<TCutThread*>(worker)) split->FDialog = &view;
  if (auto* join = dynamic_cast<TPasteThread*>(worker)) join->FDialog = &view;
  dialog->FThread = worker;

  QElapsedTimer clock;
  std::string failure;
  worker->OnTerminate = [&](TThread* sender) {
    succeeded = *result;
    failure = sender->FatalError();
    QCoreApplication::exit(0);  // quit() would ask the dialog, which refuses every close
  };
  owner.show();
  dialog->show();
  const double cpuBefore = ThreadCpuSeconds();
  clock.start();
  QTimer::singleShot(0, [&] { worker->Start(); });
  app.exec();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double windowCpu = ThreadCpuSeconds() - cpuBefore;

  std::printf("%s: %.3f s, %s\n", args[0].c_str(), seconds, succeeded ? "done" : ("failed " + failure).c_str());
  std::printf("window got %ld lines and %ld counts: %.1f updates a second; window thread CPU %.3f s\n",
              view.Lines, view.Counts, static_cast<double>(view.Lines + view.Counts) / seconds, windowCpu);
  return succeeded ? 0 : 1;
}
