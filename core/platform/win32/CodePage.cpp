// Code page 932 through the system's own tables (WideCharToMultiByte), the
// ones the command processor reads the batch file with.

#include "platform/CodePage.h"

#include "Win32.h"

#include <climits>

namespace tavrin::os {

namespace {

constexpr UINT CodePage932 = 932;

}  // namespace

std::optional<std::string> ToCodePage932(std::string_view utf8) {
  if (utf8.size() > INT_MAX / 4) return std::nullopt;
  const auto wide = win32::Widen(utf8);
  if (!wide) return std::nullopt;
  auto cp932 = win32::Encode(CodePage932, *wide);
  if (!cp932) return std::nullopt;
  // Only bytes that read back as the same characters name the same file.
  const auto back = win32::Decode(CodePage932, *cp932);
  if (!back || *back != *wide) return std::nullopt;
  return cp932;
}

}  // namespace tavrin::os
