/*
 * Builds the TFailure values and failure texts that the file layer throws. OwnText holds a
 * Japanese and English pair for each reason, and Say picks one by the current language.
 * SystemFailure chooses between those words and the system's text. FailureText joins what failed,
 * the path and the reason, and TFileError uses it as its runtime_error message while keeping the
 * three parts.
 */
#include "platform/Failure.h"

namespace tavrin::os {

namespace {

// The program's words for each reason; empty where only the system knows
// what happened.
TText OwnText(TReason reason) {
  switch (reason) {
    case TReason::None:
      // None gets an empty pair, but Failure and SystemFailure return before calling OwnText with
      // it.
      return {"", ""};
    case TReason::Missing:
      return {"見つかりません。", "No such file or directory"};
    case TReason::NotAFile:
      return {"通常のファイルではありません（デバイス、FIFO またはソケット）。",
              "Not a regular file (a device, FIFO or socket)"};
    case TReason::Folder:
      return {"フォルダです。", "Is a directory"};
    case TReason::NotAFolder:
      return {"フォルダではありません。", "Not a directory"};
    case TReason::Exists:
      return {"同じ名前のものが既にあります。", "Something of that name exists already"};
    case TReason::NoRoom:
      // The split's words for a full disk.
      return {"ディスク容量が足りません。", "No space left on device"};
    case TReason::ReadOnly:
      return {"読み込み専用のディスクです。", "Read-only file system"};
    case TReason::Denied:
      return {"アクセスが許可されていません。", "Permission denied"};
    case TReason::NameTooLong:
      return {"名前が長すぎます。", "File name too long"};
    case TReason::NoMedium:
      return {"ディスクが入っていません。", "No medium found"};
    case TReason::IoError:
      return {"ディスクの読み書きに失敗しました。", "Input/output error"};
    case TReason::ShortFile:
      return {"ファイルが途中で終わっています。", "The file ended early"};
    case TReason::Changed:
      return {"読み込み中にファイルの大きさが変わりました。", "The file's size changed while it was read"};
    case TReason::TooLarge:
      return {"大きすぎます。", "Too large"};
    case TReason::Link:
      return {"シンボリックリンクです（リンク先には書き込みません）。", "A symbolic link (nothing is written through it)"};
    // Other, and any value the switch does not name, falls through to the unknown-error text.
    case TReason::Other:
      break;
  }
  return {"原因不明のエラーです。", "Unknown error"};
}

}  // namespace

TFailure Failure(TReason reason) {
  // None yields a default TFailure, which tests false.
  if (reason == TReason::None) return {};
  return {reason, Say(OwnText(reason))};
}

TFailure SystemFailure(TReason reason, std::string systemText) {
  if (reason == TReason::None) return {};
  // In Japanese the program's words replace the system text for every known reason; only Other
  // keeps the system's words.
  if (Language() == TLanguage::Japanese && reason != TReason::Other) return Failure(reason);
  // With no system text, the program's words stand in; for Other that is the unknown-error text.
  if (systemText.empty()) return Failure(reason);
  return {reason, std::move(systemText)};
}

std::string ReasonInParentheses(const TFailure& why) {
  std::string text = why.Text;
  const std::string stop = "。";
  // Only one final "。" is removed: "見つかりません。" becomes "見つかりません", and English texts, which have
  // none, stay unchanged.
  if (text.ends_with(stop)) text.resize(text.size() - stop.size());
  return text;
}

std::string FailureText(const std::string& what, const std::string& path, const TFailure& why) {
  // For example, "Could not read the file." with path /a/b and ShortFile in English gives "Could
  // not read the file.\n/a/b: The file ended early".
  return what + "\n" + path + ": " + why.Text;
}

TFileError::TFileError(const std::string& what, const std::string& path, TFailure why)
    : std::runtime_error(FailureText(what, path, why)), FWhat(what), FPath(path), FWhy(std::move(why)) {}

// Keeps the cause's path and failure and replaces only the what, so the message text is rebuilt.
TFileError::TFileError(const std::string& what, const TFileError& cause) : TFileError(what, cause.Path(), cause.Why()) {}

}  // namespace tavrin::os
