/*
 * Both calls run under FCallMutex, so a call from RunAndWait and one from RunPosted never overlap.
 * Post only queues a call and wakes RunPosted, which takes calls out one at a time. MessageBox
 * prints each box and picks its answer from the button set.
 */
#include "ConsolePorts.h"

#include <cstdio>
#include <string>

namespace tavrin::bench {

void TConsoleWindowThread::RunAndWait(std::function<void()> call) {
  std::lock_guard lock(FCallMutex);
  call();
}

void TConsoleWindowThread::Post(std::function<void()> call) {
  std::lock_guard lock(FQueueMutex);
  FQueue.push_back(std::move(call));
  FQueued.notify_one();
}

void TConsoleWindowThread::RunPosted(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(FQueueMutex);
      FQueued.wait(lock, [&] { return !FQueue.empty(); });
      call = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // The queue lock is already released here, so a running call can Post again without blocking
    // itself.
    std::lock_guard lock(FCallMutex);
    call();
  }
}

void TConsoleView::SetMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

int TConsoleView::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  int answer = IDOK;
  // The low four bits give the button set: MB_YESNO answers IDYES, MB_OKCANCEL answers IDCANCEL,
  // any other set answers IDOK.
  if ((flags & 0x0F) == MB_YESNO) answer = IDYES;
  if ((flags & 0x0F) == MB_OKCANCEL) answer = IDCANCEL;
  std::fprintf(stderr, "[%s] %s -> %d\n", caption.c_str(), text.c_str(), answer);
  return answer;
}

}  // namespace tavrin::bench
