#pragma once
// Helpers shared by the POSIX sources of the platform layer, and nowhere else.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tavrin::os::posix {

std::optional<struct stat> StatOf(const std::string& path);  // links followed; errno on failure
std::optional<std::string> RealPath(const std::string& path);

// Writes all of `data`, resuming after short writes and interruptions.
// Returns 0 or the error code (ENOSPC when the system writes nothing).
int WriteAll(int fd, std::string_view data);

// The folder that holds `path` ("/a/b" -> "/a/", "b" -> ".").
std::string FolderOf(const std::string& path);

// Syncs the folder itself (its entries), e.g. after a rename in it.
int SyncFolder(const std::string& folder);

// The temporary names of unfinished files, removed by the signal cleanup.
// Whoever adds, removes or renames such a name holds TemporariesLock(), so
// the cleanup never meets a name half made or half renamed.
std::mutex& TemporariesLock();
void RegisterTemporary(const std::string& path);  // lock held by the caller
void ForgetTemporary(const std::string& path);    // lock held by the caller

}  // namespace tavrin::os::posix
