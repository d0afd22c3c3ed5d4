#pragma once
// Why something the program asked of the system failed, as a small set of
// reasons the program can act on, with the system's own text for the user.
// The platform sources turn their error codes into a TFailure once, where
// the call failed; nothing above the platform layer sees an error code.

#include <stdexcept>
#include <string>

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
inline constexpr char CantOpenText[] = "ファイルを開けませんでした。";
inline constexpr char CantCreateText[] = "ファイルを作成できませんでした。";
inline constexpr char CantReadText[] = "ファイルを読み込めませんでした。";
inline constexpr char CantWriteText[] = "ファイルに書き込めませんでした。";
inline constexpr char CantReplaceText[] = "ファイルを置き換えられませんでした。";
inline constexpr char CantRemoveText[] = "ファイルを削除できませんでした。";

// A failure of the program's own making, with its Japanese text.
TFailure Failure(TReason reason);

// Every failure text of the program: "what\npath: reason".
std::string FailureText(const std::string& what, const std::string& path, const TFailure& why);

// A failure thrown from the file layer and the workers: what failed, on
// which file, and why.
class TFileError : public std::runtime_error {
public:
  TFileError(const std::string& what, const std::string& path, TFailure why);
  // The same failure told as another step (its what replaced).
  TFileError(const std::string& what, const TFileError& cause);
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
