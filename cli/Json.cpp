/*
 * Checks UTF-8 and builds JSON text. Utf8Length measures one well-formed sequence. IsUtf8 walks a
 * text with it, and JsonString uses it to copy sequences whole, escape quote, backslash and
 * control bytes, and put U+FFFD for each bad byte. TJsonWriter appends to one string, and FFirst
 * decides whether the next value needs a comma.
 */
#include "Json.h"

#include <cstdio>

namespace tavrin::cli {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range narrows: 0xE0 0x9F would be an overlong three-byte form, so after
  // 0xE0 the second byte must be at least 0xA0.
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text fails here. JsonString then replaces byte by byte,
  // so a text ending 0xE3 0x81 gives two U+FFFD.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    const char c = text[i];
    if (length > 1) {
      out.append(text.substr(i, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
    i += length;
  }
  return out + "\"";
}

std::string JsonHex(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// Key sets FFirst and every value clears it, so Key("a") Number(1) Key("b") Number(2) inside an
// object gives "a":1,"b":2.
void TJsonWriter::Comma() {
  if (!FFirst) FText += ',';
  FFirst = false;
}

void TJsonWriter::BeginObject() {
  Comma();
  FText += '{';
  FFirst = true;
}

// Clearing FFirst makes a sibling written after the closed object get its comma.
void TJsonWriter::EndObject() {
  FText += '}';
  FFirst = false;
}

void TJsonWriter::BeginArray() {
  Comma();
  FText += '[';
  FFirst = true;
}

void TJsonWriter::EndArray() {
  FText += ']';
  FFirst = false;
}

void TJsonWriter::Key(std::string_view key) {
  Comma();
  FText += JsonString(key);
  FText += ':';
  FFirst = true;  // the value follows without a comma
}

void TJsonWriter::String(std::string_view text) {
  Comma();
  FText += JsonString(text);
}

void TJsonWriter::Number(std::int64_t value) {
  Comma();
  FText += std::to_string(value);
}

void TJsonWriter::Bool(bool value) {
  Comma();
  FText += value ? "true" : "false";
}

void TJsonWriter::Null() {
  Comma();
  FText += "null";
}

void TJsonWriter::Name(std::string_view key, std::string_view text) {
  Key(key);
  String(text);
  // Only non-UTF-8 text gets the second key, which keeps the exact bytes that U+FFFD replaced in
  // the string.
  if (IsUtf8(text)) return;
  Key(std::string(key) + "_hex");
  String(JsonHex(text));
}

}  // namespace tavrin::cli
