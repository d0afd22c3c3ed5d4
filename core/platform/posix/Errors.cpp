// Error codes become reasons here, once, with the system's own text (in
// the user's language where the system has it: strerror follows
// LC_MESSAGES) or the program's words for it (Failure.h).

#include "Posix.h"

#include <cerrno>
#include <cstring>

namespace tavrin::os::posix {

namespace {

// strerror_r comes in two forms: glibc's returns the text, the XSI one
// returns 0 and fills the buffer.
[[maybe_unused]] std::string PickErrorText(const char* text, const char*) { return text; }
[[maybe_unused]] std::string PickErrorText(int rc, const char* buffer) {
  return rc == 0 ? std::string(buffer) : std::string();
}

TReason ReasonOf(int err) {
  switch (err) {
    case 0: return TReason::None;
    case ENOENT: return TReason::Missing;
    case EISDIR: return TReason::Folder;
    case ENOTDIR: return TReason::NotAFolder;
    case EEXIST: return TReason::Exists;
    case ENOSPC: case EDQUOT: case EFBIG: return TReason::NoRoom;
    case EROFS: return TReason::ReadOnly;
    case EACCES: case EPERM: return TReason::Denied;
    case ENAMETOOLONG: return TReason::NameTooLong;
    case ENOMEDIUM: case ENXIO: case ENODEV: return TReason::NoMedium;
    case EIO: return TReason::IoError;
    default: return TReason::Other;
  }
}

}  // namespace

std::string ErrorText(int err) {
  char buffer[256] = {};
  std::string text = PickErrorText(::strerror_r(err, buffer, sizeof buffer), buffer);
  return text.empty() ? Failure(TReason::Other).Text : text;
}

TFailure FailureOf(int err) {
  // A size limit and a quota are no full disk, though the program treats
  // all three alike: in Japanese they get words of their own.
  if (Language() == TLanguage::Japanese) {
    if (err == EFBIG) return {TReason::NoRoom, "ファイルの大きさの上限を超えています。"};
    if (err == EDQUOT) return {TReason::NoRoom, "ディスクの使用量の上限を超えています。"};
  }
  return SystemFailure(ReasonOf(err), ErrorText(err));
}

}  // namespace tavrin::os::posix
