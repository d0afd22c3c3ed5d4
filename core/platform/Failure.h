#pragma once
// Why something the program asked of the system failed, as a small set of
// reasons the program can act on, with the system's own text for the user.
// The platform sources turn their error codes into a TFailure once, where
// the call failed; nothing above the platform layer sees an error code.

#include <stdexcept>
#include <string>
#include <utility>

#include "text/Language.h"

namespace tavrin::os {

enum class TReason {
  None,         // no failure
  Missing,      // no such file or folder (or a folder on the way is missing)
  NotAFile,     // a device, FIFO or socket where a file was expected
  Folder,       // a folder where a file was expected
  NotAFolder,   // a file where a folder was expected
  Exists,       // the name is taken
  NoRoom,       // the disk is full, or the file would pass a size limit
  ReadOnly,     // a read-only file system or medium
  Denied,       // the user may not do this
  NameTooLong,  // a name or a path longer than the system takes
  NoMedium,     // the removable disk is gone
  IoError,      // the device failed to read or write
  ShortFile,    // a file ended before the bytes it was taken to hold
  Changed,      // a file's length changed while it was read
  TooLarge,     // a file larger than the program reads of its kind
  Link,         // a symbolic link where the program writes a file of its own
  Other,        // anything else; the text says what
};

struct TFailure {
  TReason Reason = TReason::None;
  std::string Text;  // for the user: the system's text, or the program's own
  explicit operator bool() const noexcept { return Reason != TReason::None; }
};

// What failed, the first line of a failure text of the file layer.
inline constexpr TText CantOpenText{"ファイルを開けませんでした。", "Could not open the file."};
inline constexpr TText CantCreateText{"ファイルを作成できませんでした。", "Could not create the file."};
inline constexpr TText CantReadText{"ファイルを読み込めませんでした。", "Could not read the file."};
inline constexpr TText CantWriteText{"ファイルに書き込めませんでした。", "Could not write the file."};
inline constexpr TText CantReplaceText{"ファイルを置き換えられませんでした。", "Could not replace the file."};
inline constexpr TText CantRemoveText{"ファイルを削除できませんでした。", "Could not remove the file."};

// A failure of the program's own making, with its text in the current
// language (Language.h).
TFailure Failure(TReason reason);

// A failure the system reported, with `systemText`, its own words for it.
// In Japanese the program's words stand in for the reasons it knows (a
// Japanese sentence gets no "Read-only file system" in it); otherwise, and
// for a reason it doesn't know, the system's text, which the system gives
// in the user's language where it has one.
TFailure SystemFailure(TReason reason, std::string systemText);

// The reason's text without its final "。", for a reason in parentheses.
std::string ReasonInParentheses(const TFailure& why);

// Every failure text of the program: "what\npath: reason".
std::string FailureText(const std::string& what, const std::string& path, const TFailure& why);
inline std::string FailureText(const TText& what, const std::string& path, const TFailure& why) {
  return FailureText(Say(what), path, why);
}

// A failure thrown from the file layer and the workers: what failed, on
// which file, and why.
class TFileError : public std::runtime_error {
public:
  TFileError(const std::string& what, const std::string& path, TFailure why);
  TFileError(const TText& what, const std::string& path, TFailure why) : TFileError(Say(what), path, std::move(why)) {}
  // The same failure told as another step (its what replaced).
  TFileError(const std::string& what, const TFileError& cause);
  TFileError(const TText& what, const TFileError& cause) : TFileError(Say(what), cause) {}
  const std::string& What() const noexcept { return FWhat; }
  const std::string& Path() const noexcept { return FPath; }
  const TFailure& Why() const noexcept { return FWhy; }
  TReason Reason() const noexcept { return FWhy.Reason; }

private:
  std::string FWhat;
  std::string FPath;
  TFailure FWhy;
};

}  // namespace tavrin::os
