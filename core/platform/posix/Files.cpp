// The workers' files on Linux: nameless new files (O_TMPFILE) that take their
// name with linkat when complete, with a named temporary as the fallback.

#include "platform/Files.h"

#include "PathScan.h"
#include "Posix.h"
#include "platform/Os.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <unistd.h>

namespace tavrin::os {

using posix::StatOf;

namespace {

std::atomic<bool> NamedTemporariesOnly{false};

// Takes a descriptor opened with O_NONBLOCK (so that a named pipe can't hang
// the open) and keeps it only when it names a regular file, made blocking
// again; otherwise closes it and returns the reason. `st` gets its status.
int KeepRegularFile(int fd, struct stat& st) {
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) ::close(fd);
  return err;
}

struct stat FStatOf(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw TFileError("ファイルの情報を読めませんでした。", path, errno);
  return st;
}

// The program's one rule for temporary names: "tmp" and six random
// characters, in the folder where the file will live.
const char* const TemporaryPrefix = "tmp";

// Six characters of the temporary-name rule.
std::string RandomSuffix() {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^
                                      static_cast<std::uint64_t>(::getpid()) << 32};
  std::string suffix(6, ' ');
  for (char& c : suffix) c = Letters[random() % (sizeof Letters - 1)];
  return suffix;
}

// Runs `make(path)` on fresh names of the rule until one is free (EEXIST
// means taken). Returns the path made, or nullopt with the reason in `err`.
template <class Make>
std::optional<std::string> MakeUnique(const std::string& folder, const std::string& prefix, Make make,
                                      int& err) {
  const std::string base = WithTrailingSeparator(folder, PosixDialect) + prefix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base + RandomSuffix();
    err = make(path);
    if (err == 0) return path;
    if (err != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The bits of a new file: 0666 less the umask. Linux shows the umask in
// /proc (since 4.7) without the race of setting it to read it, which would
// give files made meanwhile by other threads the wrong bits.
unsigned NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return 0666u & ~static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// Syncs the folder that holds the name just given to a file.
void SyncPublishedName(const std::string& path) {
  const std::string folder = posix::FolderOf(path);
  const int err = posix::SyncFolder(folder);
  if (err != 0) throw TFileError("ファイルに書き込めませんでした。", folder, err);
}

// The file system refuses nameless files: it can't make them at all, or not
// in this folder. Named temporaries still work there.
bool NoTmpFile(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT; }

}  // namespace

std::string FailureText(const std::string& what, const std::string& path, int err) {
  return what + "\n" + path + ": " + ErrorText(err);
}

TFileError::TFileError(const std::string& what, const std::string& path, int err)
    : std::runtime_error(FailureText(what, path, err)), FPath(path), FReason(ErrorText(err)) {}

// ---- TReadFile -------------------------------------------------------------

TReadFile TReadFile::Open(const std::string& path) {
  // O_NONBLOCK so that a named pipe can't hang the worker; it is turned away
  // with everything else that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  const int err = fd < 0 ? errno : KeepRegularFile(fd, st);
  if (err != 0) throw TFileError("ファイルを開けませんでした。", path, err);
  // Read from start to end: a larger read-ahead. GNU split does the same;
  // a split with a cold cache on a busy machine took 0.59 s with it, 1.10 s
  // without (1 GiB, bench/copy_methods.sh).
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const TFileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return TReadFile(fd, path, static_cast<std::int64_t>(st.st_size), id);
}

TReadFile::TReadFile(TReadFile&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)), FSize(other.FSize), FId(other.FId) {}

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FFd = std::exchange(other.FFd, -1);
    FPath = std::move(other.FPath);
    FSize = other.FSize;
    FId = other.FId;
  }
  return *this;
}

TReadFile::~TReadFile() {
  if (FFd >= 0) ::close(FFd);  // read only: closing can't lose data
}

// ---- TNewFile --------------------------------------------------------------

TNewFile::TNewFile(int fd, std::string folder, std::string tempPath, std::string shownAs) noexcept
    : FFd(fd), FFolder(std::move(folder)), FTempPath(std::move(tempPath)), FShownAs(std::move(shownAs)) {}

TNewFile TNewFile::Create(const std::string& folder, const std::string& shownAs) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  if (!NamedTemporariesOnly.load(std::memory_order_relaxed)) {
    // 0666 less the umask, as any new file.
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return TNewFile(fd, where, {}, shownAs);
    if (!NoTmpFile(errno)) throw TFileError("ファイルを作成できませんでした。", where, errno);
  }
  int err = 0;
  int fd = -1;
  std::lock_guard lock(posix::TemporariesLock());
  const auto path = MakeUnique(where, TemporaryPrefix, [&fd](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd < 0 ? errno : 0;
  }, err);
  if (!path) throw TFileError("ファイルを作成できませんでした。", where, err);
  posix::RegisterTemporary(*path);
  // Private while it is written; Publish gives it the bits of any new file.
  return TNewFile(fd, where, *path, shownAs);
}

TNewFile::TNewFile(TNewFile&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)),
      FFolder(std::move(other.FFolder)),
      FTempPath(std::move(other.FTempPath)),
      FShownAs(std::move(other.FShownAs)),
      FModeGiven(other.FModeGiven),
      FMode(other.FMode) {
  other.FTempPath.clear();
}

TNewFile& TNewFile::operator=(TNewFile&& other) noexcept {
  if (this != &other) {
    Discard();
    FFd = std::exchange(other.FFd, -1);
    FFolder = std::move(other.FFolder);
    FTempPath = std::move(other.FTempPath);
    other.FTempPath.clear();
    FShownAs = std::move(other.FShownAs);
    FModeGiven = other.FModeGiven;
    FMode = other.FMode;
  }
  return *this;
}

TNewFile::~TNewFile() { Discard(); }

void TNewFile::Discard() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTempPath.empty()) {
    std::lock_guard lock(posix::TemporariesLock());
    ::unlink(FTempPath.c_str());
    posix::ForgetTemporary(FTempPath);
    FTempPath.clear();
  }
}

const std::string& TNewFile::ShownPath() const noexcept {
  if (!FShownAs.empty()) return FShownAs;
  return FTempPath.empty() ? FFolder : FTempPath;
}

void TNewFile::Write(std::string_view data) {
  const int err = posix::WriteAll(FFd, data);
  if (err != 0) throw TFileError("ファイルに書き込めませんでした。", ShownPath(), err);
}

void TNewFile::SetMode(unsigned mode) {
  FModeGiven = true;
  FMode = mode;
  // FAT and many FUSE file systems can't keep permission bits: the file gets
  // what the mount gives every file, which is no reason to fail. (fusefat
  // answers ENOSYS.)
  if (::fchmod(FFd, static_cast<mode_t>(mode & 07777)) != 0 && errno != EPERM && errno != ENOTSUP &&
      errno != EOPNOTSUPP && errno != EROFS && errno != ENOSYS) {
    throw TFileError("属性を設定できませんでした。", ShownPath(), errno);
  }
}

void TNewFile::Sync() {
  if (::fdatasync(FFd) != 0 && errno != EINVAL) {
    throw TFileError("ファイルに書き込めませんでした。", ShownPath(), errno);
  }
}

void TNewFile::Publish(const std::string& path, TPublish how, bool durable) {
  try {
    PublishOrThrow(path, how, durable);
  } catch (...) {
    Discard();
    throw;
  }
}

void TNewFile::PublishAsTarget(const std::string& path, bool existing) {
  if (existing) {
    SetMode(ModeOf(path).value_or(0644));
    Publish(path, TPublish::Replace, true);
  } else {
    Publish(path, TPublish::New, false);
  }
}

void TNewFile::PublishOrThrow(const std::string& path, TPublish how, bool durable) {
  if (!FTempPath.empty() && !FModeGiven) SetMode(NewFileMode());
  if (durable) Sync();
  const int err = PublishHere(path, how);
  if (err == EXDEV) {
    // Another mount of the same file system (a bind mount): no name made
    // here can reach the target's folder. The data moves there first.
    TNewFile there = Create(posix::FolderOf(path), path);
    CopyAllInto(there);
    if (FModeGiven) there.SetMode(FMode);
    Discard();
    there.Publish(path, how, durable);
    return;
  }
  if (err != 0) throw TFileError("ファイルを作成できませんでした。", path, err);
  if (durable) SyncPublishedName(path);
}

int TNewFile::PublishHere(const std::string& path, TPublish how) {
  if (FTempPath.empty()) {
    // linkat through /proc works for any user (AT_EMPTY_PATH needs a
    // capability), but never over an existing name: a replace links under a
    // temporary name first and renames that over the old file.
    const std::string self = "/proc/self/fd/" + std::to_string(FFd);
    std::lock_guard lock(posix::TemporariesLock());
    if (how == TPublish::New) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::close(std::exchange(FFd, -1)) == 0) return 0;
        const int err = errno;  // the last writes may have failed: the name must go
        ::unlink(path.c_str());
        throw TFileError("ファイルに書き込めませんでした。", path, err);
      }
      if (errno != EEXIST) return errno;
    }
    int err = 0;
    const auto linked = MakeUnique(posix::FolderOf(path), TemporaryPrefix, [&self](const std::string& candidate) {
      return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }, err);
    if (!linked) return err;
    posix::RegisterTemporary(*linked);
    FTempPath = *linked;
  }

  if (::close(std::exchange(FFd, -1)) != 0) throw TFileError("ファイルに書き込めませんでした。", ShownPath(), errno);
  std::lock_guard lock(posix::TemporariesLock());
  if (::rename(FTempPath.c_str(), path.c_str()) != 0) {
    const int err = errno;
    if (err == EXDEV) ReopenTemporary();
    if (err == EXDEV || err == ENAMETOOLONG || err == EROFS || err == ENOENT || err == EACCES) return err;
    throw TFileError("ファイルを置き換えられませんでした。", path, err);
  }
  posix::ForgetTemporary(FTempPath);
  FTempPath.clear();
  return 0;
}

void TNewFile::ReopenTemporary() {
  FFd = ::open(FTempPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw TFileError("ファイルを開けませんでした。", FTempPath, errno);
}

void TNewFile::CopyAllInto(TNewFile& other) {
  off_t offset = 0;
  const off_t size = FStatOf(FFd, ShownPath()).st_size;
  while (offset < size) {
    const ssize_t n = ::copy_file_range(FFd, &offset, other.FFd, nullptr, static_cast<std::size_t>(size - offset), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // The kernel can't or won't: through memory, a block at a time.
    char block[64 << 10];
    const ssize_t got = ::pread(FFd, block, sizeof block, offset);
    if (got <= 0) throw TFileError("ファイルを読み込めませんでした。", ShownPath(), got < 0 ? errno : EIO);
    const int err = posix::WriteAll(other.FFd, std::string_view(block, static_cast<std::size_t>(got)));
    if (err != 0) throw TFileError("ファイルに書き込めませんでした。", other.ShownPath(), err);
    offset += got;
  }
}

// ---- paths -----------------------------------------------------------------

std::optional<unsigned> ModeOf(const std::string& path) {
  const auto st = StatOf(path);
  if (!st) return std::nullopt;
  return static_cast<unsigned>(st->st_mode & 07777);
}

void UseNamedTemporariesForTests(bool on) { NamedTemporariesOnly.store(on, std::memory_order_relaxed); }

}  // namespace tavrin::os
