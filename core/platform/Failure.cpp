#include "platform/Failure.h"

namespace tavrin::os {

TFailure Failure(TReason reason) {
  switch (reason) {
    case TReason::None:
      return {};
    case TReason::NotAFile:
      return {reason, "通常のファイルではありません（デバイス、FIFO またはソケット）。"};
    case TReason::Folder:
      return {reason, "フォルダです。"};
    case TReason::NotAFolder:
      return {reason, "フォルダではありません。"};
    case TReason::Exists:
      return {reason, "同じ名前のものが既にあります。"};
    case TReason::Missing:
      return {reason, "見つかりません。"};
    case TReason::NoMedium:
      return {reason, "ディスクが入っていません。"};
    case TReason::ShortFile:
      return {reason, "ファイルが途中で終わっています。"};
    case TReason::Changed:
      return {reason, "読み込み中にファイルの大きさが変わりました。"};
    case TReason::TooLarge:
      return {reason, "大きすぎます。"};
    case TReason::Link:
      return {reason, "シンボリックリンクです（リンク先には書き込みません）。"};
    case TReason::NoRoom:
    case TReason::ReadOnly:
    case TReason::Denied:
    case TReason::NameTooLong:
    case TReason::IoError:
    case TReason::Other:
      break;
  }
  return {reason, "原因不明のエラーです。"};
}

std::string FailureText(const std::string& what, const std::string& path, const TFailure& why) {
  return what + "\n" + path + ": " + why.Text;
}

TFileError::TFileError(const std::string& what, const std::string& path, TFailure why)
    : std::runtime_error(FailureText(what, path, why)), FWhat(what), FPath(path), FWhy(std::move(why)) {}

TFileError::TFileError(const std::string& what, const TFileError& cause) : TFileError(what, cause.Path(), cause.Why()) {}

}  // namespace tavrin::os
