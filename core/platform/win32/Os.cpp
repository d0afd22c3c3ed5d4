// Questions about paths, folders and disks on Windows.

#include "platform/Os.h"

#include "Win32.h"

#include <cstdint>
#include <cwchar>

namespace tavrin::os {

using win32::NativePath;

namespace {

std::optional<WIN32_FILE_ATTRIBUTE_DATA> AttributesOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

struct TInformation {
  BY_HANDLE_FILE_INFORMATION Info;
  TKind Kind;
};

// Through a handle, so that a link counts as what it names.
std::optional<TInformation> InformationOf(const std::string& path) {
  const win32::THandle handle = win32::OpenForQuery(path);
  if (!handle.Ok()) return std::nullopt;
  TInformation result{};
  // A device or a pipe (NUL, COM1, \\.\pipe\...) is no file on a disk.
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK) return TInformation{{}, TKind::Other};
  if (!::GetFileInformationByHandle(handle.Get(), &result.Info)) return std::nullopt;
  result.Kind = (result.Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TKind::Folder : TKind::File;
  return result;
}

// The root of the volume that holds `path` ("C:\", a mounted folder, or
// "\\server\share\"), as GetDriveTypeW and friends want it.
std::optional<std::wstring> VolumeRootOf(const std::string& path) {
  const std::wstring native = NativePath(path);
  std::wstring root(native.size() + MAX_PATH + 1, L'\0');
  if (!::GetVolumePathNameW(native.c_str(), root.data(), static_cast<DWORD>(root.size()))) return std::nullopt;
  root.resize(std::wcslen(root.c_str()));
  return root;
}

}  // namespace

TKind KindOf(const std::string& path) {
  const auto info = InformationOf(path);
  return info ? info->Kind : TKind::Missing;
}

bool EntryExists(const std::string& path) { return AttributesOf(path).has_value(); }

bool IsLink(const std::string& path) {
  const auto data = AttributesOf(path);
  return data && (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::optional<std::int64_t> SizeOf(const std::string& path) {
  const auto info = InformationOf(path);
  if (!info || info->Kind != TKind::File) return std::nullopt;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info->Info.nFileSizeHigh) << 32) |
                                   info->Info.nFileSizeLow);
}

std::optional<TFileId> IdOf(const std::string& path) {
  const auto info = InformationOf(path);
  if (!info || info->Kind == TKind::Other) return std::nullopt;
  return TFileId{info->Info.dwVolumeSerialNumber,
                 (static_cast<std::uint64_t>(info->Info.nFileIndexHigh) << 32) | info->Info.nFileIndexLow};
}

TFailure WriteAccess(const std::string& path) {
  const auto attributes = AttributesOf(path);
  if (!attributes) return win32::FailureOf(::GetLastError());
  if (attributes->dwFileAttributes & FILE_ATTRIBUTE_READONLY) return win32::FailureOf(ERROR_ACCESS_DENIED);
  // Asks for write access without writing: the access control list, a
  // write-protected medium and the share modes of other programs answer.
  const win32::THandle handle(::CreateFileW(NativePath(path).c_str(), FILE_WRITE_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Ok()) return win32::FailureOf(::GetLastError());
  return {};
}

bool SameMount(const std::string& path1, const std::string& path2) {
  const auto info1 = InformationOf(path1);
  const auto info2 = InformationOf(path2);
  return info1 && info2 && info1->Kind != TKind::Other && info2->Kind != TKind::Other &&
         info1->Info.dwVolumeSerialNumber == info2->Info.dwVolumeSerialNumber;
}

std::string FollowLink(const std::string& path) {
  const auto attributes = AttributesOf(path);
  if (!attributes || !(attributes->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  const win32::THandle handle = win32::OpenForQuery(path);
  if (!handle.Ok()) return path;  // a dangling link is itself replaced
  std::wstring target(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), target.data(), static_cast<DWORD>(target.size()),
                                             FILE_NAME_NORMALIZED);
  if (length >= target.size()) {
    target.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle.Get(), target.data(), static_cast<DWORD>(target.size()),
                                         FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  // "\\?\C:\..." for a drive: the core keeps the usual form.
  if (target.starts_with(L"\\\\?\\UNC\\")) {
    target = L"\\\\" + target.substr(8);
  } else if (target.starts_with(L"\\\\?\\")) {
    target = target.substr(4);
  }
  return win32::Narrow(target).value_or(path);
}

TFreeSpace FreeSpace(const std::string& folder) {
  // The bytes this user may still use: quotas count, as the blocks kept for
  // the administrator do on POSIX systems.
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(NativePath(folder).c_str(), &available, nullptr, nullptr)) {
    return {0, win32::FailureOf(::GetLastError())};
  }
  constexpr auto max = static_cast<std::uint64_t>(INT64_MAX);
  return {static_cast<std::int64_t>(available.QuadPart > max ? max : available.QuadPart), {}};
}

std::optional<std::uint64_t> DiskOf(const std::string& folder) {
  // The volume's serial number: another disk in the drive has another one.
  const auto info = InformationOf(folder);
  if (!info || info->Kind == TKind::Other) return std::nullopt;
  return info->Info.dwVolumeSerialNumber;
}

bool IsRemovable(const std::string& folder) {
  const auto root = VolumeRootOf(folder);
  if (!root || ::GetDriveTypeW(root->c_str()) != DRIVE_REMOVABLE) return false;
  // A drive without a disk in it has no volume to describe.
  return ::GetVolumeInformationW(root->c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

std::optional<std::string> TempFolder() {
  std::string folder = TempFolderPath();
  if (folder.empty() || KindOf(folder) != TKind::Folder) return std::nullopt;
  return folder;
}

std::string TempFolderPath() {
  // TMPDIR first, as on POSIX systems (the join's message names it), then
  // the system's own choice (TMP, TEMP, the user's profile).
  std::wstring tmpdir(MAX_PATH + 1, L'\0');
  DWORD set = ::GetEnvironmentVariableW(L"TMPDIR", tmpdir.data(), static_cast<DWORD>(tmpdir.size()));
  if (set >= tmpdir.size()) {
    tmpdir.resize(set);
    set = ::GetEnvironmentVariableW(L"TMPDIR", tmpdir.data(), static_cast<DWORD>(tmpdir.size()));
  }
  if (set > 0 && set < tmpdir.size()) {
    tmpdir.resize(set);
    return win32::Narrow(tmpdir).value_or(std::string());
  }
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length > folder.size()) {
    folder.resize(length);
    length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  }
  if (length == 0 || length > folder.size()) return {};
  folder.resize(length);
  // GetTempPathW ends the folder with "\"; a root keeps it ("C:\").
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return win32::Narrow(folder).value_or(std::string());
}

}  // namespace tavrin::os
