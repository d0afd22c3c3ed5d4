#include "checks/RecoveryAssess.h"

#include <algorithm>
#include <map>

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/Hashes.h"
#include "sets/MyData.h"
#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "platform/SmallFiles.h"
#include "text/Language.h"
#include "text/PathScan.h"
#include "recovery/ParNames.h"
#include "recovery/Solve.h"

namespace tavrin {

namespace {

constexpr std::size_t MaxNamed = 10;

std::string Quoted(const std::string& name) { return Say({"「{1}」", "\"{1}\""}, {name}); }

// Every piece has k slices but at most one, which has fewer: k. Else 0.
std::size_t SlicesPerPieceOf(const recovery::TParSet& set) {
  std::size_t most = 0;
  for (const recovery::TSourceFile& file : set.Files) most = std::max(most, file.Slices.size());
  const auto shorter = std::count_if(set.Files.begin(), set.Files.end(),
                                     [most](const recovery::TSourceFile& file) { return file.Slices.size() < most; });
  return shorter <= 1 ? most : 0;
}

// Recovery slices in pieces' worth (rounded `up` or down), with the slices
// in parentheses where a piece is more than one; in slices for a set of
// uneven pieces. `piecesText` and `slicesText` take the count as {1}, and
// `slicesText` the slices as {2} after the pieces' worth.
std::string RecoveryAmountText(std::size_t slices, std::size_t perPiece, bool up, const TText& piecesText,
                               const TText& piecesAndSlicesText, const TText& slicesText) {
  const std::string sliceCount = CommaStr(static_cast<std::int64_t>(slices));
  if (perPiece == 0) return Say(slicesText, {sliceCount});
  const std::size_t pieces = up ? (slices + perPiece - 1) / perPiece : slices / perPiece;
  const std::string pieceCount = CommaStr(static_cast<std::int64_t>(pieces));
  if (perPiece == 1) return Say(piecesText, {pieceCount});
  return Say(piecesAndSlicesText, {pieceCount, sliceCount});
}

}  // namespace

std::vector<TUnusableFile> UnusableRecoveryFiles(const TRecoveryAssessment& assessment) {
  std::vector<TUnusableFile> files;
  if (assessment.Kind != TRecoveryAssessment::TKind::Unusable) return files;
  for (const std::string& path : assessment.Files)
    files.push_back({path, Say({"PAR2 の組の情報がそろっていません", "the PAR2 set's description is incomplete"})});
  return files;
}

std::optional<TRecoveryAssessment> AssessRecovery(const std::string& stem, const recovery::TCheckPorts& ports) {
  TRecoveryAssessment assessment;
  assessment.Files = recovery::ParFilesOfSet(stem);
  if (assessment.Files.empty()) return assessment;
  assessment.Set = recovery::ReadParSet(assessment.Files);
  if (!assessment.Set.Complete()) {
    assessment.Kind = TRecoveryAssessment::TKind::Unusable;
    return assessment;
  }
  assessment.Kind = TRecoveryAssessment::TKind::Checked;
  assessment.Folder = FolderPart(stem);
  std::optional<recovery::TSetCheck> check = recovery::CheckSet(assessment.Set, assessment.Folder, ports);
  if (!check) return std::nullopt;
  assessment.Check = std::move(*check);
  assessment.SlicesPerPiece = SlicesPerPieceOf(assessment.Set);
  assessment.MoreNeeded = assessment.Check.MoreNeeded();
  if (!assessment.Check.Lost.empty() && assessment.MoreNeeded == 0) {
    std::vector<std::uint16_t> exponents;
    for (const recovery::TRecoveryData& data : assessment.Set.Recovery) exponents.push_back(data.Exponent);
    assessment.Rebuildable = recovery::SolveLost(assessment.Check.Lost, exponents).has_value();
    if (!assessment.Rebuildable) assessment.MoreNeeded = 1;
  }
  return assessment;
}

std::vector<std::string> ConflictsWithSha256(const TRecoveryAssessment& assessment, const std::string& stem) {
  std::vector<std::string> conflicts;
  if (assessment.Kind != TRecoveryAssessment::TKind::Checked) return conflicts;
  // Bounded as the join reads it: the set's pieces' worth of lines.
  const os::TSmallFile sums = os::ReadSmallFile(stem + ".sha256", ChecksumReadLimit(static_cast<std::int64_t>(assessment.Set.Files.size())));
  const auto& text = sums.Text;
  if (!text) return conflicts;
  std::map<std::string, std::string> lines;
  for (const TSha256Entry& entry : ParseSha256File(*text).Entries) lines.emplace(entry.Name, entry.Hex);
  std::string buffer(std::size_t{1} << 20, '\0');
  for (const recovery::TFileCheck& file : assessment.Check.Files) {
    const auto line = lines.find(file.Name);
    if (file.State != recovery::TFileState::Damaged || line == lines.end()) continue;
    os::TReadFile piece = os::TReadFile::Open(file.Path);
    TSha256 sha;
    for (std::int64_t at = 0;;) {
      const std::size_t got = os::FillAt(piece, at, buffer.data(), buffer.size());
      if (got == 0) break;
      sha.Update(buffer.data(), got);
      at += static_cast<std::int64_t>(got);
    }
    if (Sha256Hex(sha.Final()) == line->second) conflicts.push_back(file.Name);
  }
  return conflicts;
}

std::string ConflictText(const std::vector<std::string>& names, const std::string& stem) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i)
    text += Say({"{1}は、チェックサムファイル{2}では正常ですが、修復用ファイルでは壊れています。\r\n",
                 "{1} is intact by the checksum file {2} but damaged by the recovery files.\r\n"},
                {Quoted(FileNamePart(names[i])), Quoted(FileNamePart(stem) + ".sha256")});
  if (names.size() > MaxNamed)
    text += Say({"ほか {1} 個の分割したファイルも同様です。\r\n", "So are {1} more piece(s).\r\n"},
                {CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed))});
  return text + Say({"どちらかのファイルが古い可能性があるため、修復しませんでした。",
                     "One of them may be out of date: nothing was rebuilt."});
}

std::string MoreRecoveryNeededText(const TRecoveryAssessment& assessment) {
  return RecoveryAmountText(
      assessment.MoreNeeded, assessment.SlicesPerPiece, true,
      {"あと {1} 個分の修復用データが必要です。", "Recovery data for {1} more piece(s) is needed."},
      {"あと {1} 個分の修復用データが必要です（スライス {2} 個）。",
       "Recovery data for {1} more piece(s) is needed ({2} slice(s))."},
      {"あと {1} 個の修復用スライスが必要です。", "{1} more recovery slice(s) are needed."});
}

std::string RebuiltText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i) {
    if (!text.empty()) text += "\r\n";
    text += Say({"修復用ファイルで{1}を復元しました。", "Rebuilt {1} from the recovery files."},
                {Quoted(FileNamePart(names[i]))});
  }
  if (names.size() > MaxNamed)
    text += "\r\n" + Say({"ほか {1} 個の分割したファイルを復元しました。", "Rebuilt {1} more piece(s)."},
                          {CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed))});
  return text;
}

std::string RebuildingText() {
  return Say({"修復用ファイルで失われたデータを復元しています。", "Rebuilding lost data from the recovery files"});
}

std::string RebuildMismatchText(const std::string& name) {
  return Say({"{1}を復元したデータがチェックサムと一致しません。\r\n"
              "修復中に受け取ったファイルか修復用ファイルが変わった可能性があります。",
              "The data rebuilt for {1} does not match its checksums.\r\n"
              "A piece or a recovery file may have changed meanwhile."},
             {Quoted(FileNamePart(name))});
}

std::string RepairableText(const TRecoveryAssessment& assessment) {
  if (assessment.Rebuildable) {
    const std::size_t spare = assessment.Set.Recovery.size() - assessment.Check.Lost.size();
    return Say({"修復用ファイルで修復できます（{1}）。", "The recovery files can repair them ({1})."},
               {RecoveryAmountText(spare, assessment.SlicesPerPiece, false, {"予備 {1} 個分", "spare: {1} piece(s)' worth"},
                                   {"予備 {1} 個分、スライス {2} 個", "spare: {1} piece(s)' worth, {2} slice(s)"},
                                   {"予備のスライス {1} 個", "spare: {1} slice(s)"})});
  }
  return Say({"修復用ファイルでは修復できません。", "The recovery files can't repair them. "}) +
         MoreRecoveryNeededText(assessment);
}

}  // namespace tavrin
