// What a replaced file must keep on Windows: its attributes (hidden, system,
// archive, ...), its owner and its access control list. Carried onto the new
// file before it is renamed over the old one, then read back: a rename
// happens only when nothing would be lost. (ReplaceFileW would keep the
// attributes and the list, but it works by name, after the new file's handle
// is closed and its deletion mark gone, and it can't keep a second hard link
// either.)

#include "Win32.h"

#include <aclapi.h>
#include <cstring>

namespace tavrin::os::win32 {

namespace {

// The attributes a file carries for its owner; not those the system keeps
// for itself (compressed, encrypted, sparse, ...), which a rename keeps with
// the data anyway.
constexpr DWORD CarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

// A security descriptor the system allocated, freed with it.
class TSecurity {
public:
  TSecurity() = default;
  TSecurity(const TSecurity&) = delete;
  TSecurity& operator=(const TSecurity&) = delete;
  ~TSecurity() {
    if (Descriptor != nullptr) ::LocalFree(Descriptor);
  }
  bool Read(HANDLE file) {
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &Owner,
                             nullptr, &Dacl, nullptr, &Descriptor) == ERROR_SUCCESS;
  }
  bool Protected() const {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return ::GetSecurityDescriptorControl(Descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
  }

  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  PSID Owner = nullptr;
  PACL Dacl = nullptr;
};

bool SameOwner(const TSecurity& a, const TSecurity& b) {
  return a.Owner != nullptr && b.Owner != nullptr && ::EqualSid(a.Owner, b.Owner);
}

bool SameList(const TSecurity& a, const TSecurity& b) {
  if (a.Dacl == nullptr || b.Dacl == nullptr) return a.Dacl == b.Dacl;  // none: everyone may do anything
  return a.Dacl->AclSize == b.Dacl->AclSize && std::memcmp(a.Dacl, b.Dacl, a.Dacl->AclSize) == 0;
}

// True when the file has data streams beside its main one, which a rename
// to a new file would lose.
bool HasOtherStreams(const std::string& path) {
  WIN32_FIND_STREAM_DATA stream{};
  const HANDLE find = ::FindFirstStreamW(NativePath(path).c_str(), FindStreamInfoStandard, &stream, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // No stream at all (an empty file), or a file system without streams.
    const DWORD error = ::GetLastError();
    return error != ERROR_HANDLE_EOF && error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED;
  }
  bool others = false;
  do {
    if (std::wcscmp(stream.cStreamName, L"::$DATA") != 0) others = true;
  } while (!others && ::FindNextStreamW(find, &stream));
  ::FindClose(find);
  return others;
}

}  // namespace

bool CarryIdentity(HANDLE file, const std::string& target) {
  const THandle old(::CreateFileW(NativePath(target).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  0, nullptr));
  BY_HANDLE_FILE_INFORMATION oldInfo{};
  BY_HANDLE_FILE_INFORMATION newInfo{};
  if (!old.Ok() || !::GetFileInformationByHandle(old.Get(), &oldInfo) ||
      !::GetFileInformationByHandle(file, &newInfo)) {
    return false;
  }
  // A second name would keep the old bytes after a rename.
  if (oldInfo.nNumberOfLinks != 1 || oldInfo.dwVolumeSerialNumber != newInfo.dwVolumeSerialNumber) return false;
  if (HasOtherStreams(target)) return false;

  // The owner can't be given away without a privilege: a file of someone
  // else is written in place.
  TSecurity oldSecurity;
  TSecurity newSecurity;
  if (!oldSecurity.Read(old.Get()) || !newSecurity.Read(file) || !SameOwner(oldSecurity, newSecurity)) return false;
  if (!SameList(oldSecurity, newSecurity)) {
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (oldSecurity.Protected()
                                                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    if (::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, oldSecurity.Dacl, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    TSecurity carried;
    if (!carried.Read(file) || !SameList(oldSecurity, carried)) return false;
  }

  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = oldInfo.dwFileAttributes & CarriedAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) return false;
  FILE_BASIC_INFO now{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &now, sizeof now)) return false;
  return (now.FileAttributes & CarriedAttributes) == (oldInfo.dwFileAttributes & CarriedAttributes);
}

}  // namespace tavrin::os::win32
