#pragma once
// The files the workers read and write, and the one way the program puts a
// new file under a name.
//
// The rule for every file the program writes: it is complete under its name,
// or absent. New data goes into a file with no name yet (TNewFile), in the
// folder where it will live, and gets its name only when it is whole
// (Publish). A stop, a failure or a kill in between leaves nothing: the
// file system frees a nameless file by itself. Where a file system can't
// make nameless files (FAT, many FUSE file systems), the file gets a
// temporary name of the program's rule ("tmpXXXXXX") instead, which is
// removed on every path, also when the program is ended by a signal
// (StartCleanup).
//
// A file the user named (a join target, a batch file) is replaced through
// TReplaceFile (Replace.h), which keeps what the old file was.
//
// Failures are thrown as TFileError (Failure.h), naming the file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Failure.h"
#include "Os.h"

namespace tavrin::os {

// An existing regular file, open for reading from its start. A folder, a
// device or a pipe is refused without blocking.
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

  struct TImpl;  // the platform's handle, known to the platform's sources only
  TReadFile(std::unique_ptr<TImpl> impl, std::string path, std::int64_t size, TFileId id) noexcept;
  TImpl& Impl() noexcept { return *FImpl; }

private:
  std::unique_ptr<TImpl> FImpl;
  std::string FPath;  // as the program names it in messages
  std::int64_t FSize = 0;
  TFileId FId;
};

// How a finished file takes its name.
enum class TPublish {
  New,      // the name is free (a file that appeared meanwhile is replaced)
  Replace,  // an existing file is replaced in one step
};

// Whether a new file may be made without a name. Named is what a file system
// without nameless files gets anyway; tests ask for it to run that path.
enum class TNaming { Nameless, Named };

// New data, written in order, without a name until Publish().
class TNewFile {
public:
  // A new file for data that will live in `folder`. Throws TFileError.
  // Failures of its writes name `shownAs`, the path the file will take
  // (else the folder: a nameless file has no name of its own to show).
  static TNewFile Create(const std::string& folder, const std::string& shownAs = {},
                         TNaming naming = TNaming::Nameless);
  TNewFile() noexcept;  // none yet
  TNewFile(TNewFile&&) noexcept;
  TNewFile& operator=(TNewFile&&) noexcept;
  ~TNewFile();  // a file never published is gone

  explicit operator bool() const noexcept { return FImpl != nullptr; }
  void Write(std::string_view data);  // throws TFileError

  // The bytes written so far.
  std::int64_t Size() const;

  // Writes the data out to the disk now (before a removable disk is changed).
  void Sync();
  // Write-behind: starts writing the bytes from `from` to `to` out to the
  // disk, and waits until those before `from` are there. Called as a file
  // grows, it keeps the data not yet on a slow disk to about one step, so
  // the final Sync is short and a stop never waits for a long one. Only
  // advice: where the system can't, nothing happens.
  void WriteBehind(std::int64_t from, std::int64_t to);

  // Closes the file and puts it at `path` (on the file system of the folder
  // given to Create), with the permission bits of any new file.
  // When `durable`, the data reaches the disk before the name and the name
  // before the return, so that a power loss leaves the old file or the whole
  // new one (a rename can otherwise reach the disk before the data it
  // names). Throws TFileError; the file is gone then and `path` unchanged.
  void Publish(const std::string& path, TPublish how, bool durable);

  // The path shown in messages: the name it will take, else where it lives.
  const std::string& ShownPath() const noexcept;

  struct TImpl;  // the platform's handle, known to the platform's sources only
  explicit TNewFile(std::unique_ptr<TImpl> impl) noexcept;
  TImpl& Impl() noexcept { return *FImpl; }

private:
  std::unique_ptr<TImpl> FImpl;
};

// Removes a file the program is about to write anew (a piece the user agreed
// to replace, when only its room lets the new one fit). Throws TFileError.
void RemoveFile(const std::string& path);

// Ends the program cleanly when the system asks it to end (SIGTERM, SIGINT
// and SIGHUP here): the temporary names of unfinished files are removed, then
// the program exits with 128 + the signal's number. A file-size limit
// (SIGXFSZ) fails the write that passes it instead of ending the program.
// Call once at the start of main, before any other thread exists.
void StartCleanup();

}  // namespace tavrin::os
