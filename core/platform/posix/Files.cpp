// The workers' files on Linux: nameless new files (O_TMPFILE) that take their
// name with linkat when complete, with a named temporary as the fallback.

#include "platform/Files.h"

#include "Posix.h"
#include "platform/Copy.h"
#include "platform/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>

namespace tavrin::os {

namespace {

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

// The file system refuses nameless files: it can't make them at all, or not
// in this folder. Named temporaries still work there.
bool NoTmpFile(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT; }

// FAT and many FUSE file systems can't keep permission bits: the file gets
// what the mount gives every file, which is no reason to fail. (fusefat
// answers ENOSYS.)
bool CantKeepBits(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EROFS || err == ENOSYS;
}

}  // namespace

// ---- TReadFile -------------------------------------------------------------

TReadFile::TImpl::~TImpl() {
  if (Fd >= 0) ::close(Fd);  // read only: closing can't lose data
}

TReadFile::TReadFile(std::unique_ptr<TImpl> impl, std::string path, std::int64_t size, TFileId id) noexcept
    : FImpl(std::move(impl)), FPath(std::move(path)), FSize(size), FId(id) {}
TReadFile::TReadFile(TReadFile&&) noexcept = default;
TReadFile& TReadFile::operator=(TReadFile&&) noexcept = default;
TReadFile::~TReadFile() = default;

TReadFile TReadFile::Open(const std::string& path) {
  // O_NONBLOCK so that a named pipe can't hang the worker; it is turned away
  // with everything else that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  const TFailure why = fd < 0 ? posix::FailureOf(errno) : posix::KeepRegularFile(fd, st);
  if (why) throw TFileError(CantOpenText, path, why);
  // Read from start to end: a larger read-ahead. GNU split does the same;
  // a split with a cold cache on a busy machine took 0.59 s with it, 1.10 s
  // without (1 GiB, bench/copy_methods.sh).
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto impl = std::make_unique<TImpl>();
  impl->Fd = fd;
  return TReadFile(std::move(impl), path, static_cast<std::int64_t>(st.st_size),
                   {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
}

// ---- TNewFile --------------------------------------------------------------

TNewFile::TImpl::~TImpl() {
  if (Fd >= 0) ::close(Fd);
  if (!TempPath.empty()) {
    std::lock_guard lock(posix::TemporariesLock());
    ::unlink(TempPath.c_str());
    posix::ForgetTemporary(TempPath);
  }
}

TNewFile::TNewFile() noexcept = default;
TNewFile::TNewFile(std::unique_ptr<TImpl> impl) noexcept : FImpl(std::move(impl)) {}
TNewFile::TNewFile(TNewFile&&) noexcept = default;
TNewFile& TNewFile::operator=(TNewFile&&) noexcept = default;
TNewFile::~TNewFile() = default;

TNewFile TNewFile::Create(const std::string& folder, const std::string& shownAs, TNaming naming) {
  auto impl = std::make_unique<TImpl>();
  impl->Folder = folder.empty() ? std::string(".") : folder;
  impl->ShownAs = shownAs;
  if (naming == TNaming::Nameless) {
    // 0666 less the umask, as any new file.
    impl->Fd = ::open(impl->Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (impl->Fd >= 0) return TNewFile(std::move(impl));
    if (!NoTmpFile(errno)) throw TFileError(CantCreateText, impl->Folder, posix::FailureOf(errno));
  }
  int err = 0;
  std::lock_guard lock(posix::TemporariesLock());
  int fd = -1;
  const auto path = posix::MakeUnique(impl->Folder, [&fd](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd < 0 ? errno : 0;
  }, err);
  if (!path) throw TFileError(CantCreateText, impl->Folder, posix::FailureOf(err));
  impl->Fd = fd;
  impl->TempPath = *path;
  posix::RegisterTemporary(*path);
  // Private while it is written; Publish gives it the bits of any new file.
  return TNewFile(std::move(impl));
}

const std::string& TNewFile::ShownPath() const noexcept {
  if (!FImpl->ShownAs.empty()) return FImpl->ShownAs;
  return FImpl->TempPath.empty() ? FImpl->Folder : FImpl->TempPath;
}

void TNewFile::Write(std::string_view data) {
  const int err = posix::WriteAll(FImpl->Fd, data);
  if (err != 0) throw TFileError(CantWriteText, ShownPath(), posix::FailureOf(err));
  FImpl->Written += static_cast<std::int64_t>(data.size());
}

std::int64_t TNewFile::Size() const {
  struct stat st {};
  if (::fstat(FImpl->Fd, &st) != 0) throw TFileError(CantWriteText, ShownPath(), posix::FailureOf(errno));
  return static_cast<std::int64_t>(st.st_size);
}

void TNewFile::Sync() {
  if (::fdatasync(FImpl->Fd) != 0 && errno != EINVAL) {
    throw TFileError(CantWriteText, ShownPath(), posix::FailureOf(errno));
  }
}

void TNewFile::WriteBehind(std::int64_t from, std::int64_t to) {
#ifdef __linux__
  // Failures are passed over: a write error shows in the Sync that follows.
  if (to > from) ::sync_file_range(FImpl->Fd, from, to - from, SYNC_FILE_RANGE_WRITE);
  if (from > 0) {
    ::sync_file_range(FImpl->Fd, 0, from,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
#else
  (void)from;
  (void)to;
#endif
}

namespace {

// Syncs the folder that holds the name just given to a file.
void SyncPublishedName(const std::string& path) {
  const std::string folder = posix::FolderOf(path);
  const int err = posix::SyncFolder(folder);
  if (err != 0) throw TFileError(CantWriteText, folder, posix::FailureOf(err));
}

// Gives a nameless file a name: straight under `path` when it is free and
// `how` allows it (true), else under a temporary name in the same folder
// (false: the caller renames it). Returns the error code of linkat.
int LinkNameless(TNewFile::TImpl& file, const std::string& path, TPublish how, bool& linkedThere) {
  // linkat through /proc works for any user (AT_EMPTY_PATH needs a
  // capability), but never over an existing name: a replace links under a
  // temporary name first and renames that over the old file.
  const std::string self = "/proc/self/fd/" + std::to_string(file.Fd);
  std::lock_guard lock(posix::TemporariesLock());
  linkedThere = false;
  if (how == TPublish::New) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      linkedThere = true;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  int err = 0;
  const auto linked = posix::MakeUnique(posix::FolderOf(path), [&self](const std::string& candidate) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }, err);
  if (!linked) return err;
  posix::RegisterTemporary(*linked);
  file.TempPath = *linked;
  return 0;
}

}  // namespace


namespace io {

void Name(TNewFile& data, const std::string& path, TPublish how, bool durable) {
  TNewFile::TImpl& file = data.Impl();
  if (!file.TempPath.empty() && !file.KeepMode && ::fchmod(file.Fd, static_cast<mode_t>(NewFileMode())) != 0 && !CantKeepBits(errno)) {
    throw TFileError(CantWriteText, data.ShownPath(), posix::FailureOf(errno));
  }
  if (durable) data.Sync();
  bool linkedThere = false;
  int err = file.TempPath.empty() ? LinkNameless(file, path, how, linkedThere) : 0;
  if (err == 0) {
    // The last writes may fail only at the close: then the name must go.
    if (::close(std::exchange(file.Fd, -1)) != 0) {
      const int closeErr = errno;
      if (linkedThere) ::unlink(path.c_str());
      throw TFileError(CantWriteText, linkedThere ? path : data.ShownPath(), posix::FailureOf(closeErr));
    }
    if (!linkedThere) {
      std::lock_guard lock(posix::TemporariesLock());
      if (::rename(file.TempPath.c_str(), path.c_str()) == 0) {
        posix::ForgetTemporary(file.TempPath);
        file.TempPath.clear();
      } else {
        err = errno;
      }
    }
  }
  if (err == EXDEV) {
    // Another mount of the same file system (a bind mount): no name made
    // here can reach the target's folder. The data moves there first.
    TNewFile there = TNewFile::Create(posix::FolderOf(path), path);
    TReadFile back = ReadBack(data);
    TCopyBuffer buffer;
    TCopyWay way = TCopyWay::Kernel;
    CopyData(back, there, back.Size(), buffer, way);
    there.Publish(path, how, durable);
    return;
  }
  if (err != 0) {
    throw TFileError(how == TPublish::Replace ? CantReplaceText : CantCreateText, path, posix::FailureOf(err));
  }
  if (durable) SyncPublishedName(path);
}

void PrepareEmpty(TNewFile& data, const std::string& target) { (void)posix::CarryFlags(data.Impl().Fd, target); }

bool PrepareRename(TNewFile& data, const std::string& target) {
  TNewFile::TImpl& file = data.Impl();
  if (!posix::CarryIdentity(file.Fd, target)) return false;
  file.KeepMode = true;
  if (!file.TempPath.empty()) return posix::FolderOf(file.TempPath) == posix::FolderOf(target);
  bool linkedThere = false;
  // EXDEV: another mount (a bind mount) of the same file system.
  return LinkNameless(file, target, TPublish::Replace, linkedThere) == 0;
}

}  // namespace io

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw TFileError(CantRemoveText, path, posix::FailureOf(errno));
  }
}

}  // namespace tavrin::os
