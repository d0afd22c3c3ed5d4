// The workers' files on Windows. Windows has no nameless files: a new file
// gets a temporary name of the program's rule ("tmpXXXXXX") in the folder
// where it will live and is at once marked for deletion, so that the system
// removes it when its handle closes, also when the program is killed. When
// it is whole it is unmarked and renamed into place through its handle. It
// is never opened with FILE_FLAG_DELETE_ON_CLOSE, whose deletion at the
// close no rename undoes.
//
// Wine 8 honours all of it: the mark removes the file at the close and when
// the process is killed (its server closes the handles), taking the mark off
// keeps the file, and the rename through the handle replaces an existing
// name (scripts/wine-tests.sh kills a split in the middle of a piece).

#include "platform/Files.h"

#include "text/PathScan.h"
#include "Win32.h"
#include "platform/FileIo.h"
#include "platform/TempName.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrin::os {

using win32::NativePath;

namespace {

// Why `path` could not be opened: a folder answers "access denied" to a
// plain open, which would read as a permission problem.
TFailure OpenFailure(const std::string& path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED && KindOf(path) == TKind::Folder) return Failure(TReason::Folder);
  return win32::FailureOf(error);
}

// Keeps `handle` only when it is a file on a disk (not a device, a pipe or a
// console); otherwise the reason.
TFailure CheckRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return Failure(TReason::NotAFile);
  if (!::GetFileInformationByHandle(handle, &info)) return win32::FailureOf(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(TReason::Folder);
  return {};
}

std::int64_t SizeOfInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

TFileId IdOfInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return where;
}

// One call moves at most this much (the count is a DWORD).
constexpr std::size_t MaxCall = std::size_t{1} << 30;

// Renames the open file to `path` (over an existing file), through its
// handle; 0 or the error code.
DWORD RenameTo(HANDLE handle, const std::string& path) {
  std::wstring target = NativePath(path);
  const DWORD size = ::GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  if (size == 0) return ::GetLastError();
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(target.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return ::GetLastError();
  full.resize(length);
  const std::size_t nameBytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, full.data(), nameBytes);
  if (!::SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return ::GetLastError();
  }
  return 0;
}

}  // namespace

namespace win32 {

bool MarkForDeletion(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace win32

// ---- TReadFile -------------------------------------------------------------

TReadFile::TReadFile(std::unique_ptr<TImpl> impl, std::string path, std::int64_t size, TFileId id) noexcept
    : FImpl(std::move(impl)), FPath(std::move(path)), FSize(size), FId(id) {}
TReadFile::TReadFile(TReadFile&&) noexcept = default;
TReadFile& TReadFile::operator=(TReadFile&&) noexcept = default;
TReadFile::~TReadFile() = default;

TReadFile TReadFile::Open(const std::string& path) {
  // Others may read it too, but nobody writes or deletes it while it is
  // read: a piece is never taken half-written.
  win32::THandle handle(::CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.Ok()) throw TFileError(CantOpenText, path, OpenFailure(path, ::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (TFailure why = CheckRegularFile(handle.Get(), info)) throw TFileError(CantOpenText, path, why);
  auto impl = std::make_unique<TImpl>();
  impl->Handle = std::move(handle);
  return TReadFile(std::move(impl), path, SizeOfInfo(info), IdOfInfo(info));
}

// ---- TNewFile --------------------------------------------------------------

TNewFile::TNewFile() noexcept = default;
TNewFile::TNewFile(std::unique_ptr<TImpl> impl) noexcept : FImpl(std::move(impl)) {}
TNewFile::TNewFile(TNewFile&&) noexcept = default;
TNewFile& TNewFile::operator=(TNewFile&&) noexcept = default;
TNewFile::~TNewFile() = default;  // the handle closes: a marked file is gone

TNewFile TNewFile::Create(const std::string& folder, const std::string& shownAs, TNaming) {
  auto impl = std::make_unique<TImpl>();
  impl->Folder = folder.empty() ? std::string(".") : folder;
  impl->ShownAs = shownAs;
  std::lock_guard lock(win32::TemporariesLock());
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string path = TemporaryName(impl->Folder);
    // WRITE_DAC: a replace gives the file the old one's access control list.
    win32::THandle handle(::CreateFileW(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
                                        FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Ok()) {
      error = ::GetLastError();
      continue;
    }
    if (!win32::MarkForDeletion(handle.Get(), true)) {
      error = ::GetLastError();
      handle.Reset();
      ::DeleteFileW(NativePath(path).c_str());
      throw TFileError(CantCreateText, impl->Folder, win32::FailureOf(error));
    }
    impl->Handle = std::move(handle);
    impl->TempPath = path;
    return TNewFile(std::move(impl));
  }
  throw TFileError(CantCreateText, impl->Folder, win32::FailureOf(error));
}

const std::string& TNewFile::ShownPath() const noexcept {
  if (!FImpl->ShownAs.empty()) return FImpl->ShownAs;
  return FImpl->TempPath.empty() ? FImpl->Folder : FImpl->TempPath;
}

void TNewFile::Write(std::string_view data) {
  TImpl& file = *FImpl;
  while (!data.empty()) {
    const auto want = static_cast<DWORD>(std::min(data.size(), MaxCall));
    OVERLAPPED where = At(file.Written);
    DWORD wrote = 0;
    if (!::WriteFile(file.Handle.Get(), data.data(), want, &wrote, &where)) {
      throw TFileError(CantWriteText, ShownPath(), win32::FailureOf(::GetLastError()));
    }
    // Nothing written and no reason given: no room.
    if (wrote == 0) throw TFileError(CantWriteText, ShownPath(), win32::FailureOf(ERROR_DISK_FULL));
    file.Written += wrote;
    data.remove_prefix(wrote);
  }
}

std::int64_t TNewFile::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(FImpl->Handle.Get(), &size)) {
    throw TFileError(CantWriteText, ShownPath(), win32::FailureOf(::GetLastError()));
  }
  return size.QuadPart;
}

void TNewFile::Sync() {
  if (!::FlushFileBuffers(FImpl->Handle.Get())) {
    throw TFileError(CantWriteText, ShownPath(), win32::FailureOf(::GetLastError()));
  }
}

// Windows has no call that writes out a range without waiting for the whole
// file; its removable disks are written through by default.
void TNewFile::WriteBehind(std::int64_t, std::int64_t) {}

namespace io {

void Name(TNewFile& data, const std::string& path, TPublish how, bool durable) {
  TNewFile::TImpl& file = data.Impl();
  if (durable) data.Sync();
  {
    std::lock_guard lock(win32::TemporariesLock());
    if (!win32::MarkForDeletion(file.Handle.Get(), false)) {
      throw TFileError(CantWriteText, data.ShownPath(), win32::FailureOf(::GetLastError()));
    }
    if (const DWORD error = RenameTo(file.Handle.Get(), path); error != 0) {
      win32::MarkForDeletion(file.Handle.Get(), true);  // gone again with the handle
      throw TFileError(how == TPublish::Replace ? CantReplaceText : CantCreateText, path, win32::FailureOf(error));
    }
    file.TempPath.clear();
  }
  // The name with the data: the file's own metadata, its new name
  // included, reaches the disk.
  if (durable && !::FlushFileBuffers(file.Handle.Get())) {
    throw TFileError(CantWriteText, path, win32::FailureOf(::GetLastError()));
  }
  if (!::CloseHandle(file.Handle.Release())) throw TFileError(CantWriteText, path, win32::FailureOf(::GetLastError()));
}

bool PrepareRename(TNewFile& data, const std::string& target) {
  TNewFile::TImpl& file = data.Impl();
  // A rename within the folder only: the file then gets what the folder
  // passes on to its files, as the old one did.
  const auto here = IdOf(FolderOfPath(file.TempPath));
  if (!here || here != IdOf(FolderOfPath(target))) return false;
  return win32::CarryIdentity(file.Handle.Get(), target);
}

}  // namespace io

void RemoveFile(const std::string& path) {
  if (!::DeleteFileW(NativePath(path).c_str())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw TFileError(CantRemoveText, path, win32::FailureOf(error));
  }
}

}  // namespace tavrin::os
