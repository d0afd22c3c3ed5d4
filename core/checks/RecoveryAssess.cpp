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
#include "text/PathScan.h"
#include "recovery/ParNames.h"
#include "recovery/Solve.h"

namespace tavrin {

namespace {

constexpr std::size_t MaxNamed = 10;

}  // namespace

std::vector<TUnusableFile> UnusableRecoveryFiles(const TRecoveryAssessment& assessment) {
  std::vector<TUnusableFile> files;
  if (assessment.Kind != TRecoveryAssessment::TKind::Unusable) return files;
  for (const std::string& path : assessment.Files) files.push_back({path, "PAR2 の組の情報がそろっていません"});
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
  assessment.SlicesArePieces = std::all_of(assessment.Set.Files.begin(), assessment.Set.Files.end(),
                                           [](const recovery::TSourceFile& file) { return file.Slices.size() <= 1; });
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
    text += "「" + FileNamePart(names[i]) + "」は、チェックサムファイル「" + FileNamePart(stem) +
            ".sha256」では正常ですが、修復用ファイルでは壊れています。\r\n";
  if (names.size() > MaxNamed)
    text += "ほか " + CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed)) + " 個のファイルも同様です。\r\n";
  return text + "どちらかのファイルが古い可能性があるため、修復しませんでした。";
}

std::string MoreRecoveryNeededText(const TRecoveryAssessment& assessment) {
  const std::string count = CommaStr(static_cast<std::int64_t>(assessment.MoreNeeded));
  if (assessment.SlicesArePieces) return "あと " + count + " 個分の修復用データが必要です。";
  return "あと " + count + " 個の修復用スライスが必要です。";
}

std::string RebuiltText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i) {
    if (!text.empty()) text += "\r\n";
    text += "修復用ファイルで「" + FileNamePart(names[i]) + "」を復元しました。";
  }
  if (names.size() > MaxNamed)
    text += "\r\nほか " + CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed)) + " 個のファイルを復元しました。";
  return text;
}

std::string RebuildMismatchText(const std::string& name) {
  return "「" + FileNamePart(name) + "」を復元したデータがチェックサムと一致しません。\r\n" +
         "修復中に受け取ったファイルか修復用ファイルが変わった可能性があります。";
}

std::string RepairableText(const TRecoveryAssessment& assessment) {
  if (assessment.Rebuildable) {
    const std::size_t spare = assessment.Set.Recovery.size() - assessment.Check.Lost.size();
    const std::string count = CommaStr(static_cast<std::int64_t>(spare));
    return assessment.SlicesArePieces ? "修復用ファイルで修復できます（予備 " + count + " 個分）。"
                                      : "修復用ファイルで修復できます（予備のスライス " + count + " 個）。";
  }
  return "修復用ファイルでは修復できません。" + MoreRecoveryNeededText(assessment);
}

}  // namespace tavrin
