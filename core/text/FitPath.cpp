#include "text/FitPath.h"

#include <cstddef>
#include <vector>

namespace tavrin {
namespace {

// Splits at each separator byte of the dialect's own kind ("\" or "/"), never
// at the second byte of a double-byte character. "C:\a\b" -> {"C:", "a", "b"};
// "/a/b" -> {"", "a", "b"}.
std::vector<std::string> SplitAtSeparators(const std::string& path, const TPathDialect& d) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (d.IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      parts.back() += c;
      parts.back() += path[++i];
    } else if (c == d.Separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

std::string FitPathToWidth(const std::string& path, int maxWidth, const TTextWidth& width,
                           const TPathDialect& dialect) {
  if (width(path) <= maxWidth) return path;
  const std::vector<std::string> parts = SplitAtSeparators(path, dialect);
  const std::string sep(1, dialect.Separator);
  const std::string& name = parts.back();
  if (parts.size() < 2) return path;

  // Root (drive, or nothing before a leading "/"), "...", then the tail from
  // `first` on; folders leave from the front one by one.
  for (std::size_t first = 2; first < parts.size(); ++first) {
    std::string candidate = parts.front() + sep + "...";
    for (std::size_t i = first; i < parts.size(); ++i) candidate += sep + parts[i];
    if (width(candidate) <= maxWidth) return candidate;
  }
  const std::string dotted = "..." + sep + name;
  if (width(dotted) <= maxWidth) return dotted;
  return name;
}

}  // namespace tavrin
