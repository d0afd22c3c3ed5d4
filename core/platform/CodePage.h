#pragma once
// Conversion of native text (UTF-8) to code page 932, the code page of the
// Japanese Windows command processor that runs the batch file.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::os {

// The code page 932 bytes of `utf8`; nullopt when a character has none, or
// when the bytes would read back as other characters (glibc writes 〜 U+301C
// as 0x81 0x60, which Windows reads as ～ U+FF5E: a batch line naming it
// would name another file).
std::optional<std::string> ToCodePage932(std::string_view utf8);

}  // namespace tavrin::os
