// The end of the program on SIGTERM, SIGINT and SIGHUP, and the list of
// temporary names it removes then; SIGXFSZ ignored.

#include "platform/Files.h"

#include "Posix.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace tavrin::os {

namespace posix {

namespace {
std::set<std::string>& Temporaries() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

std::mutex& TemporariesLock() {
  static std::mutex lock;
  return lock;
}

void RegisterTemporary(const std::string& path) { Temporaries().insert(path); }
void ForgetTemporary(const std::string& path) { Temporaries().erase(path); }

}  // namespace posix

void StartCleanup() {
  // A file-size limit (ulimit -f) is then an ordinary write error (EFBIG)
  // with its reason and the usual clean-up, not a silent end by SIGXFSZ that
  // leaves a named temporary behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // Taken from every thread (the mask is inherited) and waited for by one
  // thread of its own, which may then take locks and remove files: a signal
  // handler could do neither safely.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
  if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    // Held until the end: no worker can make or rename a temporary name now.
    posix::TemporariesLock().lock();
    for (const std::string& path : posix::Temporaries()) ::unlink(path.c_str());
    ::_exit(128 + signal);
  }).detach();
}

}  // namespace tavrin::os
