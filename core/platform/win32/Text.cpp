// UTF-8 and UTF-16 at the boundary, and the system's error texts.

#include "Win32.h"

#include <climits>

namespace tavrin::os::win32 {

std::optional<std::wstring> Decode(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  const int wide = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, result.data(), wide) != wide) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::string> Encode(UINT codePage, std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // UTF-8 refuses a lone surrogate; any other code page refuses a character
  // it has no bytes for, instead of writing a look-alike (best fit: à as a)
  // or a question mark.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const defaulted = utf8 ? nullptr : &usedDefault;
  const int bytes = ::WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, defaulted);
  if (bytes <= 0 || usedDefault) return std::nullopt;
  std::string result(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(codePage, flags, text.data(), length, result.data(), bytes, nullptr, defaulted) != bytes ||
      usedDefault) {
    return std::nullopt;
  }
  return result;
}

std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text != nullptr) result = Narrow(std::wstring_view(text, length)).value_or(std::string());
  if (text != nullptr) ::LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  // A code the system has no text for: the program's own.
  if (result.empty()) result = Failure(TReason::Other).Text + " (" + std::to_string(error) + ")";
  return result;
}

}  // namespace tavrin::os::win32
