// Windows error codes become reasons here, once, with the system's own text.

#include "Win32.h"

namespace tavrin::os::win32 {

namespace {

// Sorts a Windows error code into the program's reasons, several codes to one reason: a missing
// file, path, drive or network name all read as Missing, several device faults as IoError, and any
// code not listed as Other.
TReason ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return TReason::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return TReason::Missing;
    case ERROR_DIRECTORY:
      return TReason::NotAFolder;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return TReason::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return TReason::NoRoom;
    case ERROR_WRITE_PROTECT:
      return TReason::ReadOnly;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return TReason::Denied;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return TReason::NameTooLong;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEV_NOT_EXIST:
      return TReason::NoMedium;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return TReason::IoError;
    default:
      return TReason::Other;
  }
}

}  // namespace

// Pairs the reason with the system's text for the code. A too-large file still counts as NoRoom,
// but in Japanese it gets a text of its own instead of the system's.
TFailure FailureOf(DWORD error) {
  // A size limit is no full disk, though the program treats both alike.
  if (error == ERROR_FILE_TOO_LARGE && Language() == TLanguage::Japanese)
    return {TReason::NoRoom, "ファイルの大きさの上限を超えています。"};
  // Every other code, and ERROR_FILE_TOO_LARGE in other languages, takes the system's own wording.
  return SystemFailure(ReasonOf(error), SystemText(error));
}

}  // namespace tavrin::os::win32
