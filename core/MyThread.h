#pragma once
// The split and join workers. Each takes all its inputs in its fields before
// Start(), touches no window, and reaches the user only through synchronized
// calls on its FDialog (see Thread.h for the thread rules). Both constructors
// set FreeOnTerminate: a worker deletes itself after its end event.
//
// A failure a worker has no answer for (a file that can't be opened, read or
// written, a join target that can't be replaced) ends Execute() with its text
// in FatalError(); FSucceeded is then false. Neither worker ever writes over
// its source, and neither leaves a half-written piece, target or temporary
// file behind.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Thread.h"
#include "WorkerPorts.h"

namespace tavrin {

// Cuts FSourceFile into pieces of FPieceSize bytes in FDestFolder.
class TCutThread : public TThread {
public:
  explicit TCutThread(IWindowThread& window);

  // Passed through synchronized calls (one thread at a time touches them).
  std::string FMessage;
  int FAnswer = 0;
  std::string FPieceName;

  // Inputs, set before Start().
  std::string FSourceFile;
  std::int64_t FPieceSize = 0;
  std::string FDestFolder;  // gets a trailing separator from the worker
  bool FRemovable = false;
  IProgressView* FDialog = nullptr;
  // Free-space test of the destination (HasFreeSpace when empty); called on
  // the worker's thread. Tests supply their own.
  std::function<bool(const std::string& folder, std::int64_t needed)> FHasFreeSpace;

  // Results, read by the end handler.
  bool FSucceeded = false;
  std::vector<std::string> FPieces;  // file names written, in order

  // The window-thread side of the synchronized calls.
  void UpdateMessage();
  void ShowError();
  void AskDiskChange();
  void AskOverwrite();

protected:
  void Execute() override;
};

// Joins FFiles, in order, into FTargetFile through a temporary file.
class TPasteThread : public TThread {
public:
  explicit TPasteThread(IWindowThread& window);

  std::string FMessage;

  std::string FTargetFile;
  std::vector<std::string> FFiles;
  IProgressView* FDialog = nullptr;

  bool FSucceeded = false;

  void UpdateMessage();
  void ShowError();

protected:
  void Execute() override;
};

}  // namespace tavrin
