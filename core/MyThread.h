#pragma once
// The split and join workers. Each takes all its inputs in its fields before
// Start(), touches no window, and reaches the user only through its FDialog:
// progress is reported without waiting (Progress.h), questions and errors are
// synchronized calls (see Thread.h for the thread rules). Both constructors
// set FreeOnTerminate: a worker deletes itself after its end event.
//
// A failure a worker has no answer for (a file that can't be opened, read or
// written, a join target that can't be replaced) ends Execute() with its text
// in FatalError(); FSucceeded is then false. Neither worker ever writes over
// its source, and neither leaves a half-written piece, target or temporary
// file behind.


#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Progress.h"
#include "Thread.h"
#include "WorkerPorts.h"
#include "platform/Copy.h"
#include "platform/Files.h"

namespace tavrin {

// Cuts FSourceFile into pieces of FPieceSize bytes in FDestFolder. Each piece
// is written without a name and named when complete, so a stop, a failure or
// a kill never leaves a part of one under a piece's name, and a join reading
// the pieces meanwhile sees each one whole, old or new.
class TCutThread : public TThread {
public:
  explicit TCutThread(IWindowThread& window);

  // The progress line, and the text of an error box; passed through
  // synchronized calls (one thread at a time touches them).
  std::string FMessage;
  int FAnswer = 0;
  std::string FPieceName;

  // Inputs, set before Start() and never changed by the worker.
  std::string FSourceFile;
  std::int64_t FPieceSize = 0;
  std::string FDestFolder;
  bool FRemovable = false;  // pieces are synced before each disk change and at the end
  IProgressView* FDialog = nullptr;
  // How often the progress line and bar may change at most.
  std::chrono::milliseconds FProgressInterval = TProgressMeter::DefaultInterval;
  // How the bytes are moved (Copy.h); the buffer where the kernel refuses.
  os::TCopyWay FCopyWay = os::TCopyWay::Kernel;
  // Free-space test of the destination (HasFreeSpace when empty); called on
  // the worker's thread. Tests supply their own.
  std::function<bool(const std::string& folder, std::int64_t needed)> FHasFreeSpace;

  // Results, read by the end handler.
  bool FSucceeded = false;
  std::vector<std::string> FPieces;  // file names written, in order

  // The window-thread side of the synchronized calls.
  void ShowError();
  void AskDiskChange();
  void AskOverwrite();

protected:
  void Execute() override;

private:
  void UpdateMessage(TProgressMeter& progress);
  bool ShowErrorText(const std::string& text);  // shows it; false, to end the run
  bool PrepareName(const std::string& piecePath, std::int64_t& freed);
  bool WaitForSpace(const std::string& folder, std::int64_t count, std::int64_t freed);
  bool WritePiece(os::TReadFile& source, const std::string& folder, const std::string& piecePath,
                  std::int64_t count, os::TCopyWay& way, TProgressMeter& progress);
  os::TFileId FSourceId;
  std::unique_ptr<os::TCopyBuffer> FBuffer;  // one for all pieces, none for an empty source
};

// Joins FFiles, in order, into FTargetFile. The joined data is written once,
// into a file without a name in the target's file system (in the temporary
// folder when it shares that file system, else beside the target), which
// then takes the target's place in one step: an existing target holds its
// old bytes or all the new ones, also after a power loss.
class TPasteThread : public TThread {
public:
  explicit TPasteThread(IWindowThread& window);

  std::string FMessage;

  std::string FTargetFile;
  std::vector<std::string> FFiles;
  IProgressView* FDialog = nullptr;
  std::chrono::milliseconds FProgressInterval = TProgressMeter::DefaultInterval;
  os::TCopyWay FCopyWay = os::TCopyWay::Kernel;  // how the bytes are moved (Copy.h)

  bool FSucceeded = false;

  void ShowError();

protected:
  void Execute() override;

private:
  void UpdateMessage(TProgressMeter& progress);
  struct TWhere {
    std::string Folder;          // empty after telling the user there is no temporary folder
    bool InTempFolder = false;   // the temporary folder (TMPDIR), not the target's own
  };
  TWhere TemporaryFolder(const std::string& target);
};

}  // namespace tavrin
