#pragma once
// The files the workers read and write, and the one way the program puts a
// file under a name the user sees.
//
// The rule for every file the program writes: it is complete under its name,
// or absent. New data goes into a file with no name yet (TNewFile), in the
// folder where it will live, and gets its name only when it is whole
// (Publish). A stop, a failure or a kill in between leaves nothing: the
// file system frees a nameless file by itself. Where a file system can't
// make nameless files (FAT, many FUSE file systems), the file gets a
// temporary name of the program's rule ("tmpXXXXXX") instead, which is
// removed on every path, also when the program is ended by SIGTERM, SIGINT
// or SIGHUP (StartSignalCleanup).
//
// Failures are thrown as TFileError, whose text says what failed, names the
// file and gives the system's reason.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Os.h"

namespace tavrin::os {

// The reason given for a device, FIFO or socket where a file was expected.
inline constexpr char NotAFileReason[] = "通常のファイルではありません（デバイス、FIFO またはソケット）。";

// "what\npath: reason".
std::string FailureText(const std::string& what, const std::string& path, int err);

class TFileError : public std::runtime_error {
public:
  explicit TFileError(const std::string& text) : std::runtime_error(text) {}
  // What failed, on which file, and the system's reason for `err`.
  TFileError(const std::string& what, const std::string& path, int err);
  const std::string& Path() const noexcept { return FPath; }
  const std::string& Reason() const noexcept { return FReason; }

private:
  std::string FPath;
  std::string FReason;
};

// An existing regular file, open for reading. A folder, a device or a pipe is
// refused without blocking.
class TReadFile {
public:
  static TReadFile Open(const std::string& path);  // throws TFileError
  TReadFile(TReadFile&&) noexcept;
  TReadFile& operator=(TReadFile&&) noexcept;
  ~TReadFile();

  const std::string& Path() const noexcept { return FPath; }
  // As the open file was when it was opened (one status read for both).
  std::int64_t Size() const noexcept { return FSize; }
  TFileId Id() const noexcept { return FId; }

private:
  friend class TFileAccess;
  TReadFile(int fd, std::string path, std::int64_t size, TFileId id) noexcept
      : FFd(fd), FPath(std::move(path)), FSize(size), FId(id) {}
  int FFd = -1;
  std::string FPath;
  std::int64_t FSize = 0;
  TFileId FId;
};

// How a finished file takes its name.
enum class TPublish {
  New,      // the name is free (a file that appeared meanwhile is replaced)
  Replace,  // an existing file is replaced in one step
};

// New data, written in order, without a name until Publish().
class TNewFile {
public:
  // A new file for data that will live in `folder`. Throws TFileError.
  // Failures of its writes name `shownAs`, the path the file will take
  // (else the folder: a nameless file has no name of its own to show).
  static TNewFile Create(const std::string& folder, const std::string& shownAs = {});
  TNewFile() = default;  // none yet
  TNewFile(TNewFile&&) noexcept;
  TNewFile& operator=(TNewFile&&) noexcept;
  ~TNewFile();  // a file never published is gone

  void Write(std::string_view data);  // throws TFileError

  // Gives the file the permission bits `mode`, where the file system can
  // set them (FAT can't: skipped there). A new file has those of any new
  // file (0666 less the umask) unless told otherwise.
  void SetMode(unsigned mode);

  // Writes the data out to the disk now (before a removable disk is changed).
  void Sync();

  // Closes the file and puts it at `path` (on the file system of the folder
  // given to Create).
  // When `durable`, the data reaches the disk before the name and the name
  // before the return, so that a power loss leaves the old file or the whole
  // new one (a rename can otherwise reach the disk before the data it
  // names). Throws TFileError; the file is gone then and `path` unchanged.
  void Publish(const std::string& path, TPublish how, bool durable);

  // Publish for a file the user named (a join target, a batch file): over an
  // `existing` file, which keeps its permission bits and its old bytes until
  // the new ones are on disk; else under the free name.
  void PublishAsTarget(const std::string& path, bool existing);

private:
  friend class TFileAccess;
  TNewFile(int fd, std::string folder, std::string tempPath, std::string shownAs) noexcept;
  void Discard() noexcept;
  const std::string& ShownPath() const noexcept;  // for messages
  void PublishOrThrow(const std::string& path, TPublish how, bool durable);
  int PublishHere(const std::string& path, TPublish how);  // 0 or the reason it can't be named there
  void ReopenTemporary();
  void CopyAllInto(TNewFile& other);
  int FFd = -1;
  std::string FFolder;
  std::string FTempPath;  // the temporary name, where the file has one
  std::string FShownAs;   // the path it will take, for messages
  bool FModeGiven = false;
  unsigned FMode = 0;
};

// Permission bits of an existing file (links followed).
std::optional<unsigned> ModeOf(const std::string& path);

// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP: the temporary
// names of unfinished files are removed, then the program exits with
// 128 + the signal's number. Call once at the start of main, before any
// other thread exists (the signals are taken from every thread).
void StartSignalCleanup();

// For tests: make TNewFile use a named temporary as on a file system without
// nameless files.
void UseNamedTemporariesForTests(bool on);

}  // namespace tavrin::os
