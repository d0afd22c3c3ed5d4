/*
 * Reads and writes the text of the two checksum files beside a split's pieces, and derives their
 * names from a source or piece path. Lines splits a text once, and ParseSha256File and
 * ParseCrcFile each walk those lines, numbering them from 1, so that a line that fails lands in
 * Errors with its number and its text. Sha256Line and ParseSha256Line mirror each other: the
 * writer escapes backslash, LF and CR behind a leading backslash, and the reader undoes exactly
 * those escapes and rejects any other. BuildCrcFile writes key=value lines with CR LF ends, and
 * ParseCrcFile reads the keys in any letter case, a later line replacing an earlier one.
 */
#include "checks/ChecksumFiles.h"

#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {

// The lines of a text without their ends (LF, or CR LF); a last line without
// an end counts, an empty one after the last end does not. A byte-order mark
// at the start (Windows tools write one) is no part of the first line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The UTF-8 byte-order mark is three bytes; removing it keeps it out of the first line's hex
  // digits or key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only one CR before the LF is removed, so "a\r\r\n" leaves one CR in its line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A last line without an LF is kept and ends the loop; a text that ends in LF leaves an empty
    // view, so no empty line is added after it.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Returns -1 for any byte that is not a hex digit, and both parsers treat that as a line that
// doesn't read.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only these three bytes switch Sha256Line to the escaped form, which matches the three escapes
// that Unescaped undoes.
bool NeedsEscape(std::string_view name) { return name.find_first_of("\\\n\r") != std::string_view::npos; }

// sha256sum's escapes undone; nullopt for any other escape.
std::optional<std::string> Unescaped(std::string_view name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      plain += name[i];
      continue;
    }
    // A backslash as the name's last byte has nothing to escape, so the line is rejected.
    if (++i == name.size()) return std::nullopt;
    switch (name[i]) {
      case '\\': plain += '\\'; break;
      case 'n': plain += '\n'; break;
      case 'r': plain += '\r'; break;
      default: return std::nullopt;
    }
  }
  return plain;
}

std::optional<TSha256Entry> ParseSha256Line(std::string_view line) {
  // The leading backslash is dropped before the layout is measured, so the hex digits start at
  // index 0 in both forms.
  const bool escaped = line.starts_with('\\');
  if (escaped) line.remove_prefix(1);
  constexpr std::size_t HexDigits = 64;
  // "HEX" + " " + (" " or "*") + at least one byte of name.
  if (line.size() < HexDigits + 3 || line[HexDigits] != ' ') return std::nullopt;
  // The second separator is ' ' for text mode or '*' for binary mode; which one it was is not
  // kept.
  if (line[HexDigits + 1] != ' ' && line[HexDigits + 1] != '*') return std::nullopt;
  TSha256Entry entry;
  for (std::size_t i = 0; i < HexDigits; ++i) {
    const int value = HexValue(line[i]);
    if (value < 0) return std::nullopt;
    // Each digit is rewritten in lower case, so "AB…" and "ab…" give the same Hex.
    entry.Hex += "0123456789abcdef"[value];
  }
  // The name starts after the 64 digits and two separator bytes, at index 66.
  std::string_view name = line.substr(HexDigits + 2);
  // `sha256sum ./m.*` writes "./m.000" for the file m.000 beside it.
  if (name.starts_with("./") && name.size() > 2) name.remove_prefix(2);
  // Escapes are undone only after "./" is dropped, so the "./" check sees the raw bytes.
  if (escaped) {
    auto plain = Unescaped(name);
    if (!plain) return std::nullopt;
    entry.Name = std::move(*plain);
  } else {
    entry.Name = std::string(name);
  }
  if (!IsNameInItsFolder(entry.Name)) return std::nullopt;
  return entry;
}

// Well-formed UTF-8 as far as lead and trail bytes go.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t trail = 0;
    if (c >= 0xC2 && c <= 0xDF)
      trail = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      trail = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      trail = 3;
    else if (c >= 0x80)
      return false;
    // Compared against the remaining length, so the check can't overflow. For example, a lead 0xE3
    // with one byte left needs 2 trail bytes and fails.
    if (trail > text.size() - i - 1) return false;
    for (std::size_t k = 1; k <= trail; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += trail + 1;
  }
  return true;
}

// Only ASCII letters are folded; every other byte must match exactly. This lets "Size=" and
// "SIZE=" both count as the size key.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // At most 19 digits, and this test keeps value*10+digit within int64: "9223372036854775807"
    // reads, while "9223372036854775808" fails on its last digit. Empty text, signs and spaces are
    // rejected.
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Exactly eight digits in either case, four bits each, so "0000001F" gives 31.
std::optional<std::uint32_t> ParseCrcHex(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

// A name such as a\b gives "\HEX  a\\b" with an LF, which ParseSha256Line reads back as a\b.
std::string Sha256Line(const TSha256Digest& digest, std::string_view name) {
  std::string line;
  if (!NeedsEscape(name)) {
    line = Sha256Hex(digest) + "  ";
    line += name;
  } else {
    line = "\\" + Sha256Hex(digest) + "  ";
    for (char c : name) {
      switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
      }
    }
  }
  return line + "\n";
}

TSha256File ParseSha256File(std::string_view text) {
  TSha256File file;
  // Every line is counted, including the empty ones, so entry and error numbers match the file's
  // own lines.
  int number = 0;
  for (std::string_view line : Lines(text)) {
    ++number;
    if (line.empty()) continue;
    if (auto entry = ParseSha256Line(line)) {
      entry->Line = number;
      file.Entries.push_back(std::move(*entry));
    } else {
      file.Errors.push_back({number, std::string(line)});
    }
  }
  return file;
}

std::string BuildCrcFile(std::string_view name, std::int64_t size, std::uint32_t crc32) {
  // Only the file-name part is written, so no folder in `name` reaches the .crc.
  const std::string fileName = FileNamePart(name);
  const auto codePage932 = os::ToCodePage932(fileName);
  std::string text;
  // A line break in the name would end its line early: such a name is left
  // out, and a join then proposes the pieces' stem.
  if (fileName.find_first_of("\r\n") == std::string::npos) {
    // When the name doesn't convert to code page 932, filename= carries the native bytes instead.
    text += "filename=" + codePage932.value_or(fileName) + "\r\n";
    text += "filenameutf8=" + fileName + "\r\n";
  }
  // size= and crc32= are written even when the name lines are left out.
  text += "size=" + std::to_string(size) + "\r\n";
  text += "crc32=" + Crc32Hex(crc32) + "\r\n";
  return text;
}

TCrcFile ParseCrcFile(std::string_view text) {
  TCrcFile file;
  std::optional<std::string> utf8Name, name;
  int number = 0;
  for (std::string_view line : Lines(text)) {
    ++number;
    if (line.empty()) continue;
    // The split is at the first '=', so a value may itself hold '='.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      file.Errors.push_back({number, std::string(line)});
      continue;
    }
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    // A key other than these four leaves good true, so it is passed over and not listed as an
    // error.
    bool good = true;
    if (EqualsIgnoringCase(key, "filenameutf8")) {
      utf8Name = std::string(value);
    } else if (EqualsIgnoringCase(key, "filename")) {
      name = std::string(value);
    } else if (EqualsIgnoringCase(key, "size")) {
      // A later size= line replaces an earlier one, and a bad one resets Size to nullopt as well
      // as being listed.
      file.Size = ParseDecimal(value);
      good = file.Size.has_value();
    } else if (EqualsIgnoringCase(key, "crc32")) {
      file.Crc32 = ParseCrcHex(value);
      good = file.Crc32.has_value();
    }
    if (!good) file.Errors.push_back({number, std::string(line)});
  }
  // When no filenameutf8= line exists and filename= fails IsUtf8, Name stays empty.
  if (utf8Name)
    file.Name = *utf8Name;
  else if (name && IsUtf8(*name))
    file.Name = *name;
  return file;
}

TChecksumFileNames ChecksumNamesForSource(const std::string& sourcePath) {
  const std::string stem = SetStemOf(sourcePath);
  return {stem + ".sha256", stem + ".crc"};
}

std::optional<TChecksumFileNames> ChecksumPathsForPiece(const std::string& piecePath) {
  TNumberedPiece piece;
  // A path that ParseNumberedPiece rejects has no stem, so it has no checksum paths.
  if (!ParseNumberedPiece(piecePath, piece)) return std::nullopt;
  return TChecksumFileNames{piece.Stem + ".sha256", piece.Stem + ".crc"};
}

// The file comes from elsewhere: a folder in its name must not steer the
// proposal. "/" separates on every system, and the native dialect adds "\"
// and ":" on Windows.
std::string ProposedJoinNameFromCrc(std::string_view crcText) {
  // Only the parsed Name is used; size and CRC errors don't affect the proposal.
  std::string full = ParseCrcFile(crcText).Name;
  // Everything up to the last '/' is cut first, so "dir/sub/movie.avi" gives "movie.avi" on every
  // system; FileNamePart then cuts the native separators.
  if (const std::size_t slash = full.rfind('/'); slash != std::string::npos) full.erase(0, slash + 1);
  const std::string name = FileNamePart(full);
  // "." and ".." would name a folder and not a file, so they propose nothing.
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace tavrin
