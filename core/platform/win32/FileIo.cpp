// The calls the portable copy and the replace make of Windows.

#include "platform/FileIo.h"

#include "text/PathScan.h"
#include "Win32.h"
#include "platform/InPlace.h"

#include <algorithm>

namespace tavrin::os::io {

namespace {

constexpr std::size_t MaxCall = std::size_t{1} << 30;  // the count is a DWORD

}  // namespace

std::size_t Read(TReadFile& from, char* into, std::size_t size) {
  TReadFile::TImpl& file = from.Impl();
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(file.Position) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(file.Position) >> 32);
  DWORD got = 0;
  if (!::ReadFile(file.Handle.Get(), into, static_cast<DWORD>(std::min(size, MaxCall)), &got, &where)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw TFileError(CantReadText, from.Path(), win32::FailureOf(error));
  }
  file.Position += got;
  return got;
}

std::size_t ReadAt(TReadFile& from, std::int64_t offset, char* into, std::size_t size) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!::ReadFile(from.Impl().Handle.Get(), into, static_cast<DWORD>(std::min(size, MaxCall)), &got, &where)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw TFileError(CantReadText, from.Path(), win32::FailureOf(error));
  }
  return got;
}

std::int64_t Position(TReadFile& from) { return from.Impl().Position; }

TReadFile Share(TReadFile& from) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), from.Impl().Handle.Get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    throw TFileError(CantOpenText, from.Path(), win32::FailureOf(::GetLastError()));
  }
  auto impl = std::make_unique<TReadFile::TImpl>();
  impl->Handle.Reset(copy);
  return TReadFile(std::move(impl), from.Path(), from.Size(), from.Id());
}

TStamp StampOf(TReadFile& file) {
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  if (!::GetFileInformationByHandleEx(file.Impl().Handle.Get(), FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileSizeEx(file.Impl().Handle.Get(), &size)) {
    throw TFileError(CantReadText, file.Path(), win32::FailureOf(::GetLastError()));
  }
  // FILETIME ticks are 100 ns.
  return {size.QuadPart, basic.LastWriteTime.QuadPart * 100, basic.ChangeTime.QuadPart * 100};
}

TKernelCopy CloneRange(TReadFile&, TNewFile&, std::int64_t) {
  // Block cloning (FSCTL_DUPLICATE_EXTENTS_TO_FILE) is for ReFS only: the
  // pieces are copied.
  return {TKernelCopy::Refused, 0};
}

TKernelCopy KernelCopy(TReadFile&, TNewFile&, std::int64_t) {
  // Windows copies whole files by name (CopyFile2), not a range between two
  // open handles: the buffer does it.
  return {TKernelCopy::Refused, 0};
}

TReadFile ReadBack(TNewFile& file) {
  TNewFile::TImpl& data = file.Impl();
  // A handle of its own on the same open file: a file marked for deletion
  // can't be opened again by its name. Reads give their offset, so the
  // writer's position stays where it was.
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), data.Handle.Get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    throw TFileError(CantOpenText, file.ShownPath(), win32::FailureOf(::GetLastError()));
  }
  auto back = std::make_unique<TReadFile::TImpl>();
  back->Handle.Reset(copy);
  TFileId id;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(copy, &info)) {
    id = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  return TReadFile(std::move(back), file.ShownPath(), data.Written, id);
}

TNewFile OpenInPlace(const std::string& path) {
  // Never created here, never cut first: the old bytes go only as the new
  // ones are written over them. Readers may stay; no other writer.
  win32::THandle handle(::CreateFileW(win32::NativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Ok()) {
    const DWORD error = ::GetLastError();
    const TFailure why = error == ERROR_ACCESS_DENIED && KindOf(path) == TKind::Folder ? Failure(TReason::Folder)
                                                                                        : win32::FailureOf(error);
    throw TFileError(CantOpenText, path, why);
  }
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) throw TFileError(CantOpenText, path, Failure(TReason::NotAFile));
  auto impl = std::make_unique<TNewFile::TImpl>();
  impl->Handle = std::move(handle);
  MarkInPlace(*impl, path);
  return TNewFile(std::move(impl));
}

void ReserveInPlace(TNewFile& file, std::int64_t length) {
  TNewFile::TImpl& data = file.Impl();
  const std::string& path = data.ShownAs;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(data.Handle.Get(), &size)) throw TFileError(CantWriteText, path, win32::FailureOf(::GetLastError()));
  if (length <= size.QuadPart) return;
  // The allocation grows without the length; a smaller one would cut the file.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = length;
  if (::SetFileInformationByHandle(data.Handle.Get(), FileAllocationInfo, &allocation, sizeof allocation)) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) throw TFileError(CantWriteText, path, win32::FailureOf(error));
  // Not supported here: the free space must hold what the longer length needs.
  ULARGE_INTEGER available{};
  const std::wstring folder = win32::NativePath(FolderOfPath(path).empty() ? std::string(".") : FolderOfPath(path));
  if (::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) &&
      available.QuadPart < static_cast<std::uint64_t>(length - size.QuadPart)) {
    throw TFileError(CantWriteText, path, win32::FailureOf(ERROR_DISK_FULL));
  }
}

// Windows has no inode flags of the kind: the attributes PrepareRename
// compares are set on a file of any length.
void PrepareEmpty(TNewFile&, const std::string&) {}

void EndInPlace(TNewFile& file) {
  TNewFile::TImpl& data = file.Impl();
  const std::string& path = data.ShownAs;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = data.Written;
  if (!::SetFileInformationByHandle(data.Handle.Get(), FileEndOfFileInfo, &end, sizeof end) ||
      !::FlushFileBuffers(data.Handle.Get())) {
    throw TFileError(CantWriteText, path, win32::FailureOf(::GetLastError()));
  }
  if (!::CloseHandle(data.Handle.Release())) throw TFileError(CantWriteText, path, win32::FailureOf(::GetLastError()));
}

}  // namespace tavrin::os::io
