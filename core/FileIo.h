#pragma once
// File streams of the workers: open, create, close, remove, the same-file
// test and the atomic replace of a file. FileIoPosix.cpp implements them
// here; a Windows build replaces that one file.
//
// Failures the workers don't handle themselves are thrown as TFileError, whose
// text names the file and the system's reason.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "Os.h"

namespace tavrin::fileio {

class TFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Text of a failure: what was done, the file, and the system's reason for `err`.
std::string FailureText(const std::string& what, const std::string& path, int err);

// An open file descriptor with its path (for messages); closed when dropped.
class TFile {
public:
  TFile() = default;
  TFile(int fd, std::string path) noexcept;
  ~TFile();
  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool IsOpen() const noexcept { return FFd >= 0; }
  int Fd() const noexcept { return FFd; }
  const std::string& Path() const noexcept { return FPath; }

  // Closes and checks the result (a written file may report its last write
  // failure only here). Throws TFileError.
  void Close();

private:
  void CloseQuietly() noexcept;
  int FFd = -1;
  std::string FPath;
};

// Opens an existing regular file for reading. A folder, a device or a pipe is
// refused (EISDIR / EINVAL) without blocking. On failure the result is closed
// and errno tells why.
TFile OpenForRead(const std::string& path);

// Opens an existing file for writing from its start, without creating it.
TFile OpenExistingForWrite(const std::string& path);

// Creates `path`, or truncates the regular file that is there, for reading
// and writing (mode 0666 less the umask for a new file). A symlink, pipe or
// device at `path` is refused (ELOOP / EINVAL).
TFile CreateTruncate(const std::string& path);

// Size and identity of an open file (fstat). Throw TFileError.
std::int64_t SizeOf(const TFile& file);
os::TFileId IdOf(const TFile& file);

// True when `path` (links followed) is the file `id`: the same device and
// inode, so also through a symlink or a hard link.
bool IsSameFile(const std::string& path, const os::TFileId& id);

// Removes the file at `path` (unlink; a symlink itself, not what it names).
// False on failure, errno tells why.
bool RemoveFile(const std::string& path);

// Removes a file when dropped, unless Keep() was called: for a temporary or a
// half-written file that must not outlive a failure.
class TRemoveOnExit {
public:
  explicit TRemoveOnExit(std::string path) : FPath(std::move(path)) {}
  ~TRemoveOnExit();
  TRemoveOnExit(const TRemoveOnExit&) = delete;
  TRemoveOnExit& operator=(const TRemoveOnExit&) = delete;
  void Keep() noexcept { FPath.clear(); }

private:
  std::string FPath;
};

class TCopyBuffer;

// Replaces `target` with the whole content of the closed file `source` so
// that the target holds either its old bytes or all the new ones, never a part:
//  - a symlink at `target` is followed, so the link stays and the file it
//    names gets the data;
//  - an existing target must be a file the user may write (access W_OK);
//    otherwise it is left alone and the replace fails;
//  - an existing target keeps its permission bits, a new one gets 0666 less
//    the umask;
//  - when `source` and the target's folder share a file system, `source` is
//    renamed onto the target (and so is gone afterwards); otherwise it is
//    copied into a new hidden file ".tavrin-XXXXXX" beside the target, which
//    is renamed over the target, or removed when anything fails;
//  - `source` is a scratch file that the caller removes afterwards: its space
//    may be released while it is copied, so its content is not kept.
struct TReplaceResult {
  std::string Error;            // empty on success, else the reason for the user
  bool SourceConsumed = false;  // `source` was renamed away: nothing is left to remove
};
TReplaceResult ReplaceFile(const std::string& source, const std::string& target, TCopyBuffer& buffer);

// The process's umask, read without changing it.
unsigned CurrentUmask();

}  // namespace tavrin::fileio
