#include "sets/NumberedSet.h"

#include "sets/GnuSplitNames.h"
#include "text/PathScan.h"
#include "platform/Os.h"

#include <optional>
#include <set>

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

std::string SetStemOf(const std::string& sourcePath) {
  return ReplaceExtension(FileNamePart(sourcePath), "");
}

std::string NumberedPieceName(const std::string& stem, std::int64_t number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return stem + "." + digits;
}

namespace {

// Where the set of `piece` starts: its width and first number (0, or 1 where
// 0 does not exist). A padded number ("012", "0012") tells its width; an
// unpadded one may be wider than its set's width (1000 in a set of three
// digits). Nullopt when neither number 0 nor 1 exists.
struct TSetStart {
  int Width = 0;
  std::int64_t First = 0;
};

std::optional<TSetStart> FindSetStart(const TNumberedPiece& piece,
                                      const std::function<bool(const std::string& path)>& exists) {
  const bool padded = piece.Digits > DigitCount(piece.Number);
  const int narrowest = padded ? piece.Digits : MinDigits;
  for (int w = narrowest; w <= piece.Digits; ++w) {
    for (std::int64_t start : {std::int64_t{0}, std::int64_t{1}}) {
      if (exists(NumberedPieceName(piece.Stem, start, w))) return TSetStart{w, start};
    }
  }
  return std::nullopt;
}

// The run of existing pieces from `start`, up to the first number missing.
std::vector<std::string> RunFrom(const std::string& stem, const TSetStart& start,
                                 const std::function<bool(const std::string& path)>& exists) {
  std::vector<std::string> run;
  for (std::int64_t number = start.First;; ++number) {
    std::string name = NumberedPieceName(stem, number, start.Width);
    if (!exists(name)) break;
    run.push_back(std::move(name));
  }
  return run;
}

// A run that ends at number N is a set with a gap when a piece after N
// exists. Without a list of the folder, the numbers just after N are asked:
// a split never leaves a hole, so pieces lost in transit are few.
constexpr std::int64_t GapLookahead = 16;

}  // namespace

std::vector<std::string> NumberedSet(const std::string& path,
                                     const std::function<bool(const std::string& path)>& exists) {
  TNumberedPiece piece;
  if (!ParseNumberedPiece(path, piece)) return {path};
  const auto start = FindSetStart(piece, exists);
  if (!start || piece.Number < start->First) return {path};
  std::vector<std::string> set = RunFrom(piece.Stem, *start, exists);
  if (piece.Number - start->First >= static_cast<std::int64_t>(set.size())) return {path};
  return set;
}

TSetAddition NumberedSetAddition(const std::string& path, const std::vector<std::string>& list,
                                 const std::function<bool(const std::string& path)>& exists,
                                 const std::vector<std::string>& checksumNames) {
  const std::set<std::string> listed(list.begin(), list.end());
  TSetAddition addition;
  const auto add = [&](const std::string& piece) {
    if (!listed.count(piece)) addition.Add.push_back(piece);
  };

  if (!checksumNames.empty()) {
    const std::string folder = FolderPart(path);
    for (const std::string& name : checksumNames) {
      const std::string piece = folder + name;
      if (!exists(piece))
        addition.Missing.push_back(piece);
      else if (addition.Missing.empty())
        add(piece);
    }
    return addition;
  }

  TNumberedPiece piece;
  if (!ParseNumberedPiece(path, piece)) {
    if (const auto gnu = ParseGnuSplitName(FileNamePart(path))) {
      // GNU split's default names: the run from xaa (or x00).
      const std::string folder = FolderPart(path);
      std::int64_t gap = 0;
      for (; exists(folder + GnuSplitName(gap, gnu->Digits)); ++gap) add(folder + GnuSplitName(gap, gnu->Digits));
      bool more = gnu->Index > gap;
      for (std::int64_t index = gap + 1; !more && index <= gap + GapLookahead; ++index)
        more = exists(folder + GnuSplitName(index, gnu->Digits));
      if (more || gap == 0) addition.Missing.push_back(folder + GnuSplitName(gap, gnu->Digits));
      return addition;
    }
    add(path);
    return addition;
  }
  const auto start = FindSetStart(piece, exists);
  if (!start) {
    const bool padded = piece.Digits > DigitCount(piece.Number);
    addition.Missing.push_back(NumberedPieceName(piece.Stem, 0, padded ? piece.Digits : MinDigits));
    return addition;
  }
  const std::vector<std::string> run = RunFrom(piece.Stem, *start, exists);
  for (const std::string& name : run) add(name);
  const std::int64_t gap = start->First + static_cast<std::int64_t>(run.size());
  bool more = piece.Number > gap;
  for (std::int64_t number = gap + 1; !more && number <= gap + GapLookahead; ++number)
    more = exists(NumberedPieceName(piece.Stem, number, start->Width));
  if (more) addition.Missing.push_back(NumberedPieceName(piece.Stem, gap, start->Width));
  return addition;
}

namespace {

// The folder's text with "." steps and doubled separators taken out, for a
// folder the system can't tell us about ("p/./" and "p//" are "p/").
std::string NormalFolderText(const std::string& folder) {
  const TPathDialect& d = NativeDialect();
  std::string normal;
  if (!folder.empty() && d.IsSeparator(folder.front())) normal += d.Separator;
  std::string step;
  const auto endStep = [&] {
    if (!step.empty() && step != ".") normal += step + d.Separator;
    step.clear();
  };
  for (char c : folder) {
    if (d.IsSeparator(c))
      endStep();
    else
      step += c;
  }
  endStep();
  return normal;
}

}  // namespace

std::string FolderIdentity(const std::string& folder) {
  const std::string asked = folder.empty() ? std::string(".") : folder;
  if (const auto id = os::IdOf(asked); id && os::KindOf(asked) == os::TKind::Folder)
    return "id:" + std::to_string(id->Device) + ":" + std::to_string(id->Inode);
  return "path:" + NormalFolderText(asked);
}

TSetOrigin CommonSetOrigin(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string stem, name, folder;
  for (const std::string& path : paths) {
    TNumberedPiece piece;
    if (!ParseNumberedPiece(path, piece)) return {};
    const std::string pieceName = FileNamePart(piece.Stem);
    if (&path == &paths.front()) {
      stem = piece.Stem;
      name = pieceName;
      folder = FolderIdentity(FolderPart(piece.Stem));
    } else if (pieceName != name) {
      return {};
    } else if (piece.Stem != stem && FolderIdentity(FolderPart(piece.Stem)) != folder) {
      // One folder however it is spelled: p/ and p/./, a link to it, a
      // relative and an absolute path.
      return {};
    }
  }
  TSetOrigin origin;
  origin.Name = name;
  if (origin.Name.empty()) return {};
  origin.Folder = ShownFolderPart(stem);
  origin.Stem = stem;
  return origin;
}

}  // namespace tavrin
