/*
 * Decides, from a set's recovery-file description and existence checks alone, whether a gap in a
 * numbered set can be listed as rows to rebuild. SetAcrossGap does the counting, RebuildableRows
 * applies it to a join list's first missing row, and SetAcrossGapNote words the outcome for the
 * user.
 */
#include "join/SetAcrossGap.h"

#include <algorithm>
#include <set>

#include "checks/ChecksumSource.h"
#include "recovery/ParCount.h"
#include "recovery/ParNames.h"
#include "recovery/ParRead.h"
#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"

namespace tavrin {

namespace {

const char* const CrLf = "\r\n";
constexpr std::size_t MaxNamed = 10;

std::string Quoted(const std::string& path) { return "「" + FileNamePart(path) + "」"; }

std::string Count(std::size_t n) { return CommaStr(static_cast<std::int64_t>(n)); }

}  // namespace

std::optional<TSetAcrossGap> SetAcrossGap(const std::string& piece, const std::vector<std::string>& list,
                                          const std::vector<std::string>& checksumNames,
                                          const std::function<bool(const std::string& path)>& exists) {
  TNumberedPiece chosen;
  if (!ParseNumberedPiece(piece, chosen)) return std::nullopt;
  // Without recovery files for the stem, nothing can fill a gap.
  const std::vector<std::string> parFiles = recovery::ParFilesOfSet(chosen.Stem);
  if (parFiles.empty()) return std::nullopt;
  const std::string folder = FolderPart(piece);
  // Described names are looked for in the chosen piece's own folder.
  const auto count = recovery::CountParSet(parFiles, chosen.Stem,
                                           [&](const std::string& name) { return exists(folder + name); });
  if (!count) return std::nullopt;

  TSetAcrossGap set;
  std::set<std::string> described;
  std::int64_t lostSlices = 0;
  for (const recovery::TCountedPiece& p : count->Pieces) {
    const std::string path = folder + p.Name;
    described.insert(p.Name);
    set.Set.push_back(path);
    // A present piece only joins Set; an absent one is also Missing, with its described length,
    // and adds its slices to the loss.
    if (exists(path)) continue;
    set.Missing.push_back(path);
    set.MissingLength[path] = p.Length;
    lostSlices += recovery::SliceCount(p.Length, count->SliceSize);
  }
  // With no gap, or a chosen piece the description doesn't cover, the ordinary set command's rule
  // stays in charge.
  if (set.Missing.empty() || !described.count(FileNamePart(piece))) return std::nullopt;
  // A .sha256 name that is neither on disk nor described would stay a hole after the rebuild.
  for (const std::string& name : checksumNames)
    if (!described.count(name) && !exists(folder + name)) return std::nullopt;
  if (lostSlices > static_cast<std::int64_t>(count->RecoverySlices)) return std::nullopt;
  const std::set<std::string> listed(list.begin(), list.end());
  // Add follows Set's number order, so missing pieces not yet listed are added too.
  for (const std::string& path : set.Set)
    if (!listed.count(path)) set.Add.push_back(path);
  return set;
}

std::vector<std::string> RebuildableRows(const std::vector<std::string>& rows, const os::TSystem& system) {
  const auto exists = [&system](const std::string& path) { return system.KindOf(path) == os::TKind::File; };
  // Only the first missing row is tried; a row of another kind, such as a folder, counts neither
  // as missing nor as existing.
  const auto missing = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) {
    return system.KindOf(row) == os::TKind::Missing;
  });
  if (missing == rows.end()) return {};
  const auto set = SetAcrossGap(*missing, {}, SetNamesFromSha256(*missing, system), exists);
  if (!set) return {};
  return set->Missing;
}

std::string SetAcrossGapNote(const TSetAcrossGap& set) {
  std::string text = "連番ファイルのうち、次の分割したファイルが見つかりません。" + std::string(CrLf);
  // Ten names at most: with 13 missing, ten are quoted and one line counts the other 3.
  for (std::size_t i = 0; i < set.Missing.size() && i < MaxNamed; ++i) text += Quoted(set.Missing[i]) + CrLf;
  if (set.Missing.size() > MaxNamed)
    text += "ほか " + Count(set.Missing.size() - MaxNamed) + " 個の分割したファイルも見つかりません。" + CrLf;
  const std::set<std::string> missing(set.Missing.begin(), set.Missing.end());
  // The missing pieces that this note reports as newly added to the list.
  const auto missingAdded =
      std::count_if(set.Add.begin(), set.Add.end(), [&](const std::string& path) { return missing.count(path) != 0; });
  if (set.Add.empty()) {
    text += "一覧には何も追加しませんでした。";
  } else {
    text += set.Add.size() == 1 ? Quoted(set.Add.front())
                                : Quoted(set.Add.front()) + "～" + Quoted(set.Add.back()) + "の " + Count(set.Add.size()) +
                                      " 個";
    text += "を一覧に追加しました";
    if (missingAdded > 0) text += "（見つからない " + Count(static_cast<std::size_t>(missingAdded)) + " 個を含みます）";
    text += "。";
  }
  text += CrLf + std::string("見つからない分割したファイルは、結合するときに修復用ファイルで復元します。");
  return text;
}

}  // namespace tavrin
