#include "sets/GnuSplitNames.h"

#include <algorithm>

#include "text/PathScan.h"

namespace tavrin {

namespace {

constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view Numerals = "0123456789";
// Past this many pieces no run is followed (split itself stops far sooner
// on any file system that holds the folder).
constexpr std::int64_t MostPieces = std::int64_t{1} << 40;

// How many names have a suffix of `width` characters: every first
// character but the last one of the alphabet, which widens instead.
std::int64_t NamesOfWidth(std::int64_t alphabet, int width) {
  std::int64_t count = alphabet - 1;
  for (int i = 1; i < width; ++i) {
    if (count > MostPieces) return MostPieces;
    count *= alphabet;
  }
  return count;
}

}  // namespace

std::optional<TGnuSplitName> ParseGnuSplitName(std::string_view name) {
  if (name.size() < 3 || name.front() != 'x') return std::nullopt;
  std::string_view suffix = name.substr(1);
  const bool digits = Numerals.find(suffix.front()) != std::string_view::npos;
  const std::string_view alphabet = digits ? Numerals : Letters;
  const auto n = static_cast<std::int64_t>(alphabet.size());
  std::int64_t offset = 0;
  int width = 2;
  // Each widening moved the alphabet's last character into the prefix.
  while (static_cast<int>(suffix.size()) > width && suffix.front() == alphabet.back()) {
    offset += NamesOfWidth(n, width);
    suffix.remove_prefix(1);
    ++width;
    if (offset > MostPieces) return std::nullopt;
  }
  if (static_cast<int>(suffix.size()) != width || suffix.front() == alphabet.back()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : suffix) {
    const std::size_t at = alphabet.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    value = value * n + static_cast<std::int64_t>(at);
  }
  return TGnuSplitName{digits, offset + value};
}

std::string GnuSplitName(std::int64_t index, bool digits) {
  const std::string_view alphabet = digits ? Numerals : Letters;
  const auto n = static_cast<std::int64_t>(alphabet.size());
  std::string name = "x";
  int width = 2;
  for (std::int64_t block = NamesOfWidth(n, width); index >= block; block = NamesOfWidth(n, width)) {
    index -= block;
    name += alphabet.back();
    ++width;
  }
  std::string suffix(static_cast<std::size_t>(width), alphabet.front());
  for (int i = width - 1; i >= 0; --i) {
    suffix[static_cast<std::size_t>(i)] = alphabet[static_cast<std::size_t>(index % n)];
    index /= n;
  }
  return name + suffix;
}

std::vector<std::string> GnuSplitRun(const std::string& path,
                                     const std::function<bool(const std::string& path)>& exists) {
  const std::optional<TGnuSplitName> name = ParseGnuSplitName(FileNamePart(path));
  if (!name) return {};
  const std::string folder = FolderPart(path);
  std::vector<std::string> run;
  for (std::int64_t index = 0;; ++index) {
    std::string piece = folder + GnuSplitName(index, name->Digits);
    if (!exists(piece)) break;
    run.push_back(std::move(piece));
  }
  if (static_cast<std::int64_t>(run.size()) <= name->Index) return {};
  return run;
}

}  // namespace tavrin
