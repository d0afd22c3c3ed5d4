// How long Abort takes: splits SOURCE into FOLDER in pieces of PIECE_SIZE
// bytes, presses Abort after DELAY_MS, and prints the time from the stop
// request to the worker's end. Run it on a slow disk (a USB stick, a FAT
// image through fusefat) with pieces larger than the disk writes in a second.
//
//   abort-latency SOURCE PIECE_SIZE FOLDER DELAY_MS [removable]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "FakeWindowThread.h"
#include "MyThread.h"
#include "workers/StartUp.h"

namespace {

struct TQuietView : tavrin::IProgressView {
  void SetMessage(const std::string&) override {}
  void SetProgress(std::int64_t, std::int64_t) override {}
  void HideView() override {}
  void ShowView() override {}
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return tavrin::IDNO;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: abort-latency SOURCE PIECE_SIZE FOLDER DELAY_MS [removable]\n", stderr);
    return 2;
  }
  tavrin::StartProgram();
  tavrin::test::TFakeWindowThread window;
  window.ReportsInStep = false;
  TQuietView view;
  tavrin::TCutThread worker(window);
  worker.FreeOnTerminate = false;
  worker.FSourceFile = argv[1];
  worker.FPieceSize = std::atoll(argv[2]);
  worker.FDestFolder = argv[3];
  worker.FRemovable = argc > 5 && std::string(argv[5]) == "removable";
  worker.FDialog = &view;
  bool ended = false;
  std::chrono::steady_clock::time_point endedAt;
  worker.OnTerminate = [&](tavrin::TThread*) {
    ended = true;
    endedAt = std::chrono::steady_clock::now();
  };
  const auto start = std::chrono::steady_clock::now();
  worker.Start();
  const auto delay = std::chrono::milliseconds(std::atoll(argv[4]));
  window.PumpUntil([&] { return ended || std::chrono::steady_clock::now() - start >= delay; }, delay * 2);
  const auto stoppedAt = std::chrono::steady_clock::now();
  worker.Terminate();
  window.PumpUntil([&] { return ended; }, std::chrono::hours(1));
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("pieces whole: %zu, Abort to end: %lld ms (after %lld ms of writing)\n", worker.FPieces.size(),
              static_cast<long long>(ms(endedAt - stoppedAt)), static_cast<long long>(ms(stoppedAt - start)));
  return 0;
}
