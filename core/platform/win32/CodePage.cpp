// Code page 932 through the system's own tables (WideCharToMultiByte), the
// ones the command processor reads the batch file with.

#include "platform/CodePage.h"

#include "Win32.h"

#include <climits>

namespace tavrin::os {

namespace {

constexpr UINT CodePage932 = 932;

std::optional<std::string> EncodeStrict(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // No best-fit characters: without this flag Windows quietly writes a
  // look-alike (à becomes a), and the batch line would name another file.
  BOOL usedDefault = FALSE;
  const int bytes =
      ::WideCharToMultiByte(CodePage932, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) return std::nullopt;
  std::string result(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CodePage932, WC_NO_BEST_FIT_CHARS, wide.data(), length, result.data(), bytes, nullptr,
                            &usedDefault) != bytes ||
      usedDefault) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::wstring> DecodeStrict(const std::string& cp932) {
  if (cp932.empty()) return std::wstring();
  const int length = static_cast<int>(cp932.size());
  const int wide = ::MultiByteToWideChar(CodePage932, MB_ERR_INVALID_CHARS, cp932.data(), length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  if (::MultiByteToWideChar(CodePage932, MB_ERR_INVALID_CHARS, cp932.data(), length, result.data(), wide) != wide) {
    return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<std::string> ToCodePage932(std::string_view utf8) {
  if (utf8.size() > INT_MAX / 4) return std::nullopt;
  const auto wide = win32::Widen(utf8);
  if (!wide) return std::nullopt;
  auto cp932 = EncodeStrict(*wide);
  if (!cp932) return std::nullopt;
  // Only bytes that read back as the same characters name the same file.
  const auto back = DecodeStrict(*cp932);
  if (!back || *back != *wide) return std::nullopt;
  return cp932;
}

}  // namespace tavrin::os
