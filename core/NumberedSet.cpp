/*
 * Recognises pieces named stem.NNN, with 3 to 18 digits after the last dot, and builds such names.
 * NumberedSet uses the exists callback to probe for the first piece and then collects the unbroken
 * run of pieces that the given one belongs to. CommonSetOrigin gives the folder and name of the
 * stem that all the given paths share.
 */
#include "NumberedSet.h"

#include "PathScan.h"

namespace tavrin {

namespace {

constexpr int MinDigits = 3;
constexpr int MaxDigits = 18;  // any 18 digits fit in 64 bits

int DigitCount(std::int64_t number) {
  int digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

}  // namespace

bool ParseNumberedPiece(const std::string& path, TNumberedPiece& piece) {
  const std::string name = FileNamePart(path);
  const std::string ext = ExtensionOf(name);
  // The extension includes its dot, so there is one digit fewer than its length; an empty
  // extension has none and fails the minimum.
  const std::size_t digits = ext.size() - (ext.empty() ? 0 : 1);
  if (digits < MinDigits || digits > MaxDigits) return false;
  std::int64_t number = 0;
  for (std::size_t i = 1; i < ext.size(); ++i) {
    if (ext[i] < '0' || ext[i] > '9') return false;
    number = number * 10 + (ext[i] - '0');
  }
  piece.Stem = path.substr(0, path.size() - ext.size());
  piece.Number = number;
  piece.Digits = static_cast<int>(digits);
  return true;
}

std::string NumberedPieceName(const std::string& stem, std::int64_t number, int width) {
  std::string digits = std::to_string(number);
  // Number 7 at width 3 gives "stem.007"; a number wider than the width is left whole.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return stem + "." + digits;
}

std::vector<std::string> NumberedSet(const std::string& path,
                                     const std::function<bool(const std::string& path)>& exists) {
  TNumberedPiece piece;
  if (!ParseNumberedPiece(path, piece)) return {path};

  // A padded number ("012", "0012") tells its width; an unpadded one may be
  // wider than its set's width (1000 in a set of three digits).
  const bool padded = piece.Digits > DigitCount(piece.Number);
  const int narrowest = padded ? piece.Digits : MinDigits;
  int width = 0;
  std::int64_t first = 0;
  // For unpadded "a.1000" this probes a.000, a.001, a.0000 and a.0001 in that order and keeps the
  // first that exists.
  for (int w = narrowest; w <= piece.Digits && width == 0; ++w) {
    for (std::int64_t start : {std::int64_t{0}, std::int64_t{1}}) {
      if (exists(NumberedPieceName(piece.Stem, start, w))) {
        width = w;
        first = start;
        break;
      }
    }
  }
  if (width == 0 || piece.Number < first) return {path};

  std::vector<std::string> set;
  // The run stops at the first number that does not exist.
  for (std::int64_t number = first;; ++number) {
    std::string name = NumberedPieceName(piece.Stem, number, width);
    if (!exists(name)) break;
    set.push_back(std::move(name));
  }
  // A piece that lies past a gap in the run is not part of the set, so it stands alone.
  if (piece.Number - first >= static_cast<std::int64_t>(set.size())) return {path};
  return set;
}

TSetOrigin CommonSetOrigin(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string stem;
  for (const std::string& path : paths) {
    TNumberedPiece piece;
    if (!ParseNumberedPiece(path, piece)) return {};
    // The first path is found by address and sets the stem that every later path must match.
    if (&path == &paths.front())
      stem = piece.Stem;
    else if (piece.Stem != stem)
      return {};
  }
  TSetOrigin origin;
  origin.Name = FileNamePart(stem);
  if (origin.Name.empty()) return {};
  origin.Folder = ShownFolderPart(stem);
  return origin;
}

}  // namespace tavrin
