/*
 * Backs the set command's handling of the join list: reordering a set's rows into number order,
 * finding the pieces past a gap that it leaves out, telling whether a file arrived as a piece of a
 * set, and wording the note about a gap. Existence is tested through a passed-in predicate or the
 * file system's kind of each path.
 */
#include "join/SetCommand.h"

#include <algorithm>
#include <set>

#include "sets/MyData.h"
#include "sets/GnuSplitNames.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "platform/Os.h"

namespace tavrin {

namespace {

const char* const CrLf = "\r\n";
constexpr std::size_t MaxNamed = 10;
// Misses in a row after which no later piece is looked for, as the set
// command's own look past a gap.
constexpr std::int64_t MissesInARow = 16;

std::string Quoted(const std::string& path) { return "「" + FileNamePart(path) + "」"; }

// "「a」～「b」の 5 個" (or "「a」" for one).
std::string Range(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return Quoted(paths.front());
  return Quoted(paths.front()) + "～" + Quoted(paths.back()) + "の " +
         CommaStr(static_cast<std::int64_t>(paths.size())) + " 個";
}

}  // namespace

std::vector<std::size_t> SetInNumberOrder(const std::vector<std::string>& list, const std::string& piece,
                                          const std::vector<std::string>& added) {
  TNumberedPiece chosen;
  const bool numbered = ParseNumberedPiece(piece, chosen);
  const std::set<std::string> addedRows(added.begin(), added.end());
  struct TRow {
    std::size_t Old;
    std::int64_t Number;
  };
  std::vector<TRow> set;
  std::vector<bool> inSet(list.size(), false);
  for (std::size_t row = 0; row < list.size(); ++row) {
    TNumberedPiece listed;
    const bool parsed = ParseNumberedPiece(list[row], listed);
    // A row belongs to the set by sharing the chosen piece's stem, or by being one of the rows
    // just added.
    const bool sameStem = numbered && parsed && listed.Stem == chosen.Stem;
    if (!sameStem && !addedRows.count(list[row])) continue;
    inSet[row] = true;
    // An added row that isn't numbered sorts as number 0, and the stable sort keeps equal numbers
    // in list order.
    set.push_back({row, parsed ? listed.Number : 0});
  }
  std::stable_sort(set.begin(), set.end(), [](const TRow& a, const TRow& b) { return a.Number < b.Number; });
  std::vector<std::size_t> order;
  order.reserve(list.size());
  // The sorted run is emitted once, at the first set row; later set rows add nothing. Example: [a,
  // d.002, b, d.000] gives order [0, 3, 1, 2].
  bool placed = false;
  for (std::size_t row = 0; row < list.size(); ++row) {
    if (!inSet[row]) {
      order.push_back(row);
    } else if (!placed) {
      for (const TRow& member : set) order.push_back(member.Old);
      placed = true;
    }
  }
  return order;
}

std::vector<std::string> PiecesAfterGap(const std::string& piece, const std::string& firstMissing,
                                        const std::vector<std::string>& checksumNames,
                                        const std::function<bool(const std::string& path)>& exists) {
  std::vector<std::string> after;
  if (!checksumNames.empty()) {
    const std::string folder = FolderPart(piece);
    // Follows the .sha256's order; names up to and including firstMissing are skipped, and if
    // firstMissing isn't named the result is empty.
    bool past = false;
    for (const std::string& name : checksumNames) {
      const std::string path = folder + name;
      if (path == firstMissing) past = true;
      else if (past && exists(path)) after.push_back(path);
    }
    return after;
  }
  TNumberedPiece gap;
  if (!ParseNumberedPiece(firstMissing, gap)) return after;
  std::int64_t misses = 0;
  // Each found piece resets the count: with a gap at .005, .006 present and sixteen misses after
  // it, the result is just .006.
  for (std::int64_t number = gap.Number + 1; misses < MissesInARow; ++number) {
    const std::string path = NumberedPieceName(gap.Stem, number, gap.Digits);
    if (exists(path)) {
      after.push_back(path);
      misses = 0;
    } else {
      ++misses;
    }
  }
  return after;
}

bool HasSetFileBeside(const std::string& piecePath) {
  TNumberedPiece piece;
  if (!ParseNumberedPiece(piecePath, piece)) return false;
  // Any one of these regular files beside the stem is enough.
  for (const char* extension : {".sha256", ".crc", ".par2"})
    if (os::KindOf(piece.Stem + extension) == os::TKind::File) return true;
  return false;
}

bool CameAsPieceOfASet(const std::string& path) {
  if (HasSetFileBeside(path)) return true;
  const auto exists = [](const std::string& p) { return os::KindOf(p) == os::TKind::File; };
  TNumberedPiece piece;
  // A name that isn't numbered can still be a GNU split run, but only of two or more.
  if (!ParseNumberedPiece(path, piece)) return GnuSplitRun(path, exists).size() >= 2;
  const TSetAddition set = NumberedSetAddition(path, {}, exists);
  // A piece found alone, with no gap, is a single file, not a set.
  return !set.Add.empty() && (set.Add.size() >= 2 || set.Add.front() != path || !set.Missing.empty());
}

std::string SetGapNote(const std::vector<std::string>& missing, const std::vector<std::string>& added,
                       const std::vector<std::string>& leftOut) {
  std::string text = "連番ファイルのうち、次のファイルが見つかりません。" + std::string(CrLf);
  // Ten names at most; with 13 missing, one more line counts the other 3.
  for (std::size_t i = 0; i < missing.size() && i < MaxNamed; ++i) text += Quoted(missing[i]) + CrLf;
  if (missing.size() > MaxNamed)
    text += "ほか " + CommaStr(static_cast<std::int64_t>(missing.size() - MaxNamed)) + " 個のファイルも見つかりません。" + CrLf;
  if (added.empty())
    text += "一覧には何も追加しませんでした。";
  else
    text += Range(added) + "を一覧に追加しました。";
  // Said only when pieces exist past the gap, on a line of its own.
  if (!leftOut.empty()) text += CrLf + Range(leftOut) + "は、見つからないファイルより後にあるため追加していません。";
  return text;
}

}  // namespace tavrin
