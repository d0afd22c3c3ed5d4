#pragma once
// A small JSON writer for tavrin-cli's --json report: objects, arrays,
// strings, numbers, booleans and null, written in order into one text.
// Text is checked as UTF-8: an invalid byte becomes U+FFFD in the string,
// and the caller adds the bytes in hex under a second key (JsonHex) where
// the exact name matters.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::cli {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// `text` as a JSON string with its quotes: control characters, '"' and '\'
// escaped, each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

// The bytes of `text` in lower-case hex ("ff41").
std::string JsonHex(std::string_view text);

// Builds one JSON value; commas between members and elements are its own.
class TJsonWriter {
public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Object member names: ASCII keys of this program.
  void Key(std::string_view key);
  void String(std::string_view text);
  void Number(std::int64_t value);
  void Bool(bool value);
  void Null();
  // "key": "text", and when `text` is not UTF-8 also "key_hex": its bytes.
  void Name(std::string_view key, std::string_view text);

  const std::string& Text() const { return FText; }

private:
  void Comma();
  std::string FText;
  bool FFirst = true;  // no comma before the next value
};

}  // namespace tavrin::cli
