#pragma once
// Helpers shared by the POSIX sources of the platform layer, and nowhere else.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/Failure.h"
#include "platform/Files.h"

namespace tavrin::os {

struct TReadFile::TImpl {
  int Fd = -1;
  ~TImpl();
};

struct TNewFile::TImpl {
  int Fd = -1;
  std::string Folder;    // where it lives
  std::string TempPath;  // its temporary name, where it has one
  std::string ShownAs;   // the path it will take, for messages
  bool InPlace = false;  // an existing file written over (OpenInPlace)
  bool KeepMode = false; // its permission bits were given (an old file's)
  std::int64_t Written = 0;
  ~TImpl();  // closes; removes the temporary name
};

namespace posix {

// The reason and the system's text for an error code.
TFailure FailureOf(int err);
// The system's text for an error code.
std::string ErrorText(int err);

std::optional<struct stat> StatOf(const std::string& path);  // links followed; errno on failure
std::optional<std::string> RealPath(const std::string& path);

// Writes all of `data`, resuming after short writes and interruptions.
// Returns 0 or the error code (ENOSPC when the system writes nothing).
int WriteAll(int fd, std::string_view data);

// Takes a descriptor opened with O_NONBLOCK (so that a named pipe can't hang
// the open) and keeps it only when it names a regular file, made blocking
// again; otherwise closes it and returns why (Folder, NotAFile, ...). `st`
// gets its status.
TFailure KeepRegularFile(int fd, struct stat& st);

// The folder that holds `path` ("/a/b" -> "/a/", "b" -> ".").
std::string FolderOf(const std::string& path);

// Gives the open file `fd` the owner, group, every mode bit, access control
// list, user attributes and inode flags of the file at `target`. True when it now has all
// of them and `target` has no second name, so that a rename loses nothing.
bool CarryIdentity(int fd, const std::string& target);

// Gives the open file `fd` the inode flags of the file at `target` that a
// user may set (chattr's d, A, S, c, C ...); true when it has them now. Some
// (C on btrfs) take only while the file is empty.
bool CarryFlags(int fd, const std::string& target);

// Syncs the folder itself (its entries), e.g. after a rename in it.
int SyncFolder(const std::string& folder);

// Runs `make(path)` on fresh temporary names in `folder` until one is free
// (EEXIST means taken). Returns the path made, or nullopt with the reason in
// `err`.
template <class Make>
std::optional<std::string> MakeUnique(const std::string& folder, Make make, int& err);

// The temporary names of unfinished files, removed by the signal clean-up.
// Whoever adds, removes or renames such a name holds TemporariesLock(), so
// the clean-up never meets a name half made or half renamed.
std::mutex& TemporariesLock();
void RegisterTemporary(const std::string& path);  // lock held by the caller
void ForgetTemporary(const std::string& path);    // lock held by the caller

}  // namespace posix
}  // namespace tavrin::os

#include <cerrno>

#include "platform/TempName.h"

template <class Make>
std::optional<std::string> tavrin::os::posix::MakeUnique(const std::string& folder, Make make, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = TemporaryName(folder);
    err = make(path);
    if (err == 0) return path;
    if (err != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}
