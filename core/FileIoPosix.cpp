// The workers' file streams on Linux and other POSIX systems.

#include "FileIo.h"

#include "CopyData.h"
#include "PathScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::fileio {

namespace {

constexpr mode_t PermissionBits = 07777;

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

struct stat FStatOf(const TFile& file) {
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) {
    throw TFileError(FailureText("ファイルの情報を読めませんでした。", file.Path(), errno));
  }
  return st;
}

// The folder that holds `path`, for the free-space, device and hidden-file
// questions ("/a/b" -> "/a/", "b" -> ".").
std::string FolderOf(const std::string& path) {
  std::string folder = FolderPart(path, PosixDialect);
  return folder.empty() ? std::string(".") : folder;
}

// Where a replace must write: the file a symlink names, or the path itself.
std::string ResolveTarget(const std::string& target) {
  struct stat lst {};
  if (::lstat(target.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return target;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;  // a dangling link is itself replaced
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Copies all of the scratch file `in` to `out`, handing each copied stretch
// of `in` back to its file system on the way. On a tmpfs the target's pages
// then come from the ones just freed rather than fresh from the system,
// which is slow here: a join of 1 GiB with TMPDIR on /dev/shm took 3.4 s
// without this and 1.6 s with it (medians; cat of the pieces 0.5 s).
void CopyReleasingSource(const TFile& in, const TFile& out, TCopyBuffer& buffer) {
  constexpr std::int64_t Stretch = std::int64_t{16} << 20;
  const std::int64_t size = SizeOf(in);
  for (std::int64_t done = 0; done < size;) {
    const std::int64_t count = std::min(Stretch, size - done);
    CopyData(in, out, count, buffer);
    // Best effort: where holes can't be punched, the space comes back when
    // the scratch file is removed, as it would anyway.
    (void)::fallocate(in.Fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, done, count);
    done += count;
  }
}

// Copies the whole of the closed file `source` into the new hidden file
// beside `target` and renames it over the target. The hidden file is removed
// when anything fails.
std::string CopyOver(const std::string& source, const std::string& target, mode_t mode,
                     TCopyBuffer& buffer) {
  std::string hidden = WithTrailingSeparator(FolderOf(target), PosixDialect) + ".tavrin-XXXXXX";
  const int fd = ::mkstemp(hidden.data());
  if (fd < 0) return FailureText("一時ファイルを作成できませんでした。", hidden, errno);
  TFile out(fd, hidden);
  TRemoveOnExit removeHidden(hidden);
  try {
    // For writing too, to give back its space as it is copied.
    const int inFd = ::open(source.c_str(), O_RDWR | O_CLOEXEC);
    if (inFd < 0) return FailureText("ファイルを開けませんでした。", source, errno);
    TFile in(inFd, source);
    if (::fchmod(out.Fd(), mode) != 0) return FailureText("属性を設定できませんでした。", hidden, errno);
    CopyReleasingSource(in, out, buffer);
    in.Close();
    out.Close();
  } catch (const TFileError& e) {
    return e.what();
  }
  if (::rename(hidden.c_str(), target.c_str()) != 0) {
    return FailureText("ファイルを置き換えられませんでした。", target, errno);
  }
  removeHidden.Keep();
  return {};
}

}  // namespace

std::string FailureText(const std::string& what, const std::string& path, int err) {
  return what + "\n" + path + ": " + os::ErrorText(err);
}

TFile::TFile(int fd, std::string path) noexcept : FFd(fd), FPath(std::move(path)) {}

TFile::~TFile() { CloseQuietly(); }

TFile::TFile(TFile&& other) noexcept : FFd(other.FFd), FPath(std::move(other.FPath)) { other.FFd = -1; }

TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    FFd = other.FFd;
    FPath = std::move(other.FPath);
    other.FFd = -1;
  }
  return *this;
}

void TFile::Close() {
  if (FFd < 0) return;
  const int fd = FFd;
  FFd = -1;  // closed even when close reports a failure: retrying is unsafe
  if (::close(fd) != 0) throw TFileError(FailureText("ファイルを閉じられませんでした。", FPath, errno));
}

void TFile::CloseQuietly() noexcept {
  if (FFd < 0) return;
  const int err = errno;  // keep the reason of the failure that led here
  ::close(FFd);
  FFd = -1;
  errno = err;
}

// Takes a descriptor opened with O_NONBLOCK (so that a named pipe can't hang
// the open) and keeps it only when it names a regular file, made blocking
// again; otherwise closes it, with errno telling why.
static TFile KeepRegularFile(int fd, const std::string& path) {
  TFile file(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    file = TFile();
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return {};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return file;
}

TFile OpenForRead(const std::string& path) {
  // O_NONBLOCK so that a named pipe can't hang the worker; it is turned away
  // below with everything else that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  return KeepRegularFile(fd, path);
}

TFile OpenExistingForWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return {};
  return TFile(fd, path);
}

TFile CreateTruncate(const std::string& path) {
  // Not through a link (a dangling one would put the file somewhere else),
  // and nothing but a regular file: writing into a pipe could hang the worker.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) return {};
  return KeepRegularFile(fd, path);
}

std::int64_t SizeOf(const TFile& file) { return static_cast<std::int64_t>(FStatOf(file).st_size); }

os::TFileId IdOf(const TFile& file) {
  const struct stat st = FStatOf(file);
  return os::TFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsSameFile(const std::string& path, const os::TFileId& id) {
  const auto other = os::IdOf(path);
  return other && *other == id;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

TRemoveOnExit::~TRemoveOnExit() {
  if (!FPath.empty()) RemoveFile(FPath);  // nothing more can be done about a failure here
}

unsigned CurrentUmask() {
  // Linux shows it in /proc (since 4.7) without the race of setting it to
  // read it, which would give files made meanwhile by other threads the
  // wrong bits.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TReplaceResult ReplaceFile(const std::string& source, const std::string& target, TCopyBuffer& buffer) {
  const std::string final = ResolveTarget(target);
  mode_t mode = 0666 & ~static_cast<mode_t>(CurrentUmask());
  if (const auto existing = StatOf(final)) {
    if (S_ISDIR(existing->st_mode)) return {FailureText("ファイルを置き換えられませんでした。", final, EISDIR)};
    if (!os::IsWritable(final)) return {FailureText("ファイルを置き換えられませんでした。", final, errno)};
    mode = existing->st_mode & PermissionBits;
  }

  const auto from = StatOf(source);
  if (!from) return {FailureText("ファイルを開けませんでした。", source, errno)};
  const auto folder = StatOf(FolderOf(final));
  if (!folder) return {FailureText("フォルダを確認できませんでした。", FolderOf(final), errno)};

  if (from->st_dev == folder->st_dev) {
    // Written once: the source becomes the target. No fsync: like a copy,
    // the data reaches the disk with the page cache (ext4 also starts writing
    // a file out when it replaces another by rename).
    if (::chmod(source.c_str(), mode) != 0) return {FailureText("属性を設定できませんでした。", source, errno)};
    if (::rename(source.c_str(), final.c_str()) == 0) return {{}, true};
    if (errno != EXDEV) return {FailureText("ファイルを置き換えられませんでした。", final, errno)};
    // A bind mount shares the device number across mounts; copy then.
  }
  return {CopyOver(source, final, mode, buffer)};
}

}  // namespace tavrin::fileio
