#include "text/PathScan.h"

#include <algorithm>

namespace tavrin {

namespace {

bool PosixIsSeparator(char c) { return c == '/'; }
// UTF-8: every byte of a multi-byte character is 0x80 or more, so none can
// be taken for a separator or a dot.
bool NoLeadByte(unsigned char) { return false; }

bool WindowsIsSeparator(char c) { return c == '\\' || c == ':'; }
// Code page 932: these bytes begin a double-byte character.
bool WindowsIsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool WindowsUtf8IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

constexpr std::size_t None = std::string_view::npos;

// What a forward walk over the characters of a path finds. A lead byte takes
// the next byte with it, so a trail byte (which can be 0x5C, "\") is never
// seen on its own; that is why the walk goes forward, never back over bytes.
struct TMarks {
  std::size_t LastSeparator = None;     // start of the last separator
  bool SeparatorAfterSeparator = false;  // the character before it is a separator too
  std::size_t LastDotOrSeparator = None;
  std::size_t LastCharStart = None;
};

TMarks Scan(std::string_view path, const TPathDialect& d) {
  TMarks m;
  bool previousWasSeparator = false;
  std::size_t i = 0;
  while (i < path.size()) {
    const bool doubleByte = d.IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size();
    const bool separator = !doubleByte && d.IsSeparator(path[i]);
    if (separator) {
      m.LastSeparator = i;
      m.SeparatorAfterSeparator = previousWasSeparator;
      m.LastDotOrSeparator = i;
    } else if (!doubleByte && path[i] == '.') {
      m.LastDotOrSeparator = i;
    }
    m.LastCharStart = i;
    previousWasSeparator = separator;
    i += doubleByte ? 2 : 1;
  }
  return m;
}

// Where the extension begins (at its dot), or None.
std::size_t ExtensionStart(std::string_view name, const TPathDialect& d) {
  const TMarks m = Scan(name, d);
  if (m.LastDotOrSeparator != None && name[m.LastDotOrSeparator] == '.') return m.LastDotOrSeparator;
  return None;
}

}  // namespace

const TPathDialect PosixDialect{PosixIsSeparator, NoLeadByte, '/'};
const TPathDialect WindowsDialect{WindowsIsSeparator, WindowsIsLeadByte, '\\'};
const TPathDialect WindowsUtf8Dialect{WindowsUtf8IsSeparator, NoLeadByte, '\\'};

const TPathDialect& NativeDialect() {
#ifdef _WIN32
  return WindowsUtf8Dialect;
#else
  return PosixDialect;
#endif
}

std::string FileNamePart(std::string_view path, const TPathDialect& d) {
  const TMarks m = Scan(path, d);
  return std::string(m.LastSeparator == None ? path : path.substr(m.LastSeparator + 1));
}

std::string FolderPart(std::string_view path, const TPathDialect& d) {
  const TMarks m = Scan(path, d);
  return m.LastSeparator == None ? std::string() : std::string(path.substr(0, m.LastSeparator + 1));
}

std::string FolderOfPath(std::string_view path, const TPathDialect& d) {
  std::string folder = FolderPart(path, d);
  return folder.empty() ? std::string(".") : folder;
}

std::string ShownFolderPart(std::string_view path, const TPathDialect& d) {
  const TMarks m = Scan(path, d);
  if (m.LastSeparator == None) return {};
  // A root keeps its separator ("/" or "C:\"): it is the separator at the very
  // start, or one that follows a separator (a drive's ":" or another "\").
  // A drive's ":" ("C:x.txt" -> "C:") is never dropped.
  const bool keep = m.LastSeparator == 0 || m.SeparatorAfterSeparator || path[m.LastSeparator] == ':';
  return std::string(path.substr(0, keep ? m.LastSeparator + 1 : m.LastSeparator));
}

std::string ExtensionOf(std::string_view fileName, const TPathDialect& d) {
  const std::size_t dot = ExtensionStart(fileName, d);
  return dot == None ? std::string() : std::string(fileName.substr(dot));
}

std::string ReplaceExtension(std::string_view fileName, std::string_view suffix, const TPathDialect& d) {
  const std::size_t dot = ExtensionStart(fileName, d);
  std::string result(dot == None ? fileName : fileName.substr(0, dot));
  result += suffix;
  return result;
}

std::string WithTrailingSeparator(std::string_view folder, const TPathDialect& d) {
  std::string result(folder);
  // An empty folder stays empty (names then stay relative) rather than
  // turning into the root.
  if (result.empty()) return result;
  const TMarks m = Scan(folder, d);
  // Only a single-byte character can be the separator; a double-byte
  // character ending in 0x5C is a character of the name.
  // A drive's ":" ("C:") is no end of a folder: "C:x" is relative.
  const bool endsInSeparator =
      m.LastCharStart == folder.size() - 1 && d.IsSeparator(folder.back()) && folder.back() != ':';
  if (!endsInSeparator) result += d.Separator;
  return result;
}

bool IsNameInItsFolder(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  const TPathDialect& native = NativeDialect();
  return std::none_of(name.begin(), name.end(),
                      [&](char c) { return c == '\0' || c == '/' || native.IsSeparator(c); });
}

}  // namespace tavrin
