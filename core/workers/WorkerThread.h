#pragma once
// What the four workers (split, join, verify, repair) share: the progress
// line (FMessage, handed over without waiting, Progress.h), the error box (a
// synchronized call), their progress view, how they copy and the system they
// work on.
//
// A failure a worker has no answer for (a file that can't be opened, read or
// written, a join target that can't be replaced) ends Execute() with its text
// in FatalError(); FSucceeded is then false.

#include <chrono>
#include <string>

#include "hashing/ChecksumPipeline.h"
#include "workers/Progress.h"
#include "workers/Thread.h"
#include "workers/WorkerPorts.h"
#include "platform/Copy.h"
#include "platform/System.h"

namespace tavrin {

// Thrown between two blocks of a copy once the stop request is set (see
// CopyProgress); the worker catches it where it drops what it holds.
struct TStopRequested {};

class TWorkerThread : public TThread {
public:
  // Sets FreeOnTerminate: a worker deletes itself after its end event.
  explicit TWorkerThread(IWindowThread& window);

  // The progress line, and the text of an error box; passed through
  // synchronized calls (one thread at a time touches it).
  std::string FMessage;

  IProgressView* FDialog = nullptr;
  // How often the progress line and bar may change at most.
  std::chrono::milliseconds FProgressInterval = TProgressMeter::DefaultInterval;
  // How the bytes are moved (Copy.h); the buffer where the kernel refuses.
  os::TCopyWay FCopyWay = os::TCopyWay::Kernel;
  // The disks and files the worker meets; tests hand in their own.
  const os::TSystem* FSystem = &os::RealSystem();
  // The checksum stage's pool and threads (the join and the verify choose
  // its sums themselves); tests add a hook.
  TChecksumOptions FChecksumOptions;

  bool FSucceeded = false;

  // The window-thread side of the error box.
  void ShowError();

protected:
  // Hands FMessage to the meter (shown without waiting).
  void UpdateMessage(TProgressMeter& progress);
  // The same with `line` as the new FMessage.
  void UpdateMessage(TProgressMeter& progress, const std::string& line);
  // What a copy calls after each block: counts the bytes on `progress`, then
  // throws TStopRequested when a stop was asked for. So Abort acts within one
  // block, whatever the piece or file size.
  os::TCopied CopyProgress(TProgressMeter& progress) const;
  // Shows `text` in the error box and waits for the user's OK.
  void TellError(const std::string& text);
  const os::TSystem& System() const noexcept { return *FSystem; }
};

}  // namespace tavrin
