#include "checks/RecoveryAssess.h"

#include <algorithm>
#include <map>

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "hashing/Hashes.h"
#include "sets/MyData.h"
#include "platform/Files.h"
#include "platform/Os.h"
#include "platform/ReadAt.h"
#include "platform/SmallFiles.h"
#include "text/PathScan.h"
#include "recovery/ParNames.h"
#include "recovery/SetChoice.h"

namespace tavrin {

namespace {

constexpr std::size_t MaxNamed = 10;
const char* const CrLf = "\r\n";

std::string Quoted(const std::string& name) { return "「" + FileNamePart(name) + "」"; }

// Why the set taken can't be used, for "…を使えません（理由）。".
std::string UnusableReason(const TRecoveryAssessment& assessment) {
  using K = recovery::TSetFlaw::TKind;
  if (assessment.Kind == TRecoveryAssessment::TKind::Tied) return "同じ分割ファイルに合う別の組の修復用ファイルと区別できません";
  const recovery::TSetFlaw& flaw = assessment.Set.Flaw;
  switch (flaw.Kind) {
    case K::None: break;
    case K::TooManyFiles: return "記載されたファイルが PAR2 で扱える数を超えています";
    case K::FileTwice: return "同じファイルが二重に記載されています";
    case K::DescriptionsDiffer: return Quoted(flaw.Name) + "の記載が食い違っています";
    case K::SliceSumsDiffer: return Quoted(flaw.Name) + "のチェックサムの記載が食い違っています";
    case K::RecoveryDiffers:
      return "番号 " + std::to_string(flaw.Exponent) + " の修復用データが 2 つあり、食い違っています";
    case K::NameTwice: return Quoted(flaw.Name) + "という名前のファイルが 2 つ記載されています";
    case K::NotAPiece: return "分割ファイルではない" + Quoted(flaw.Name) + "が記載されています";
  }
  return "PAR2 の組の情報がそろっていません";
}

}  // namespace

bool TRecoveryAssessment::AnyDamage() const {
  return Kind == TKind::Checked && std::any_of(Check.Files.begin(), Check.Files.end(), [](const recovery::TFileCheck& f) {
           return f.State != recovery::TFileState::Intact;
         });
}

std::vector<TUnusableFile> UnusableRecoveryFiles(const TRecoveryAssessment& assessment) {
  std::vector<TUnusableFile> files;
  if (assessment.Kind != TRecoveryAssessment::TKind::Unusable && assessment.Kind != TRecoveryAssessment::TKind::Tied)
    return files;
  const std::string why = UnusableReason(assessment);
  const std::vector<std::string>& named =
      assessment.Kind == TRecoveryAssessment::TKind::Tied ? assessment.Set.Tied : assessment.Files;
  for (const std::string& path : named) files.push_back({path, why});
  return files;
}

std::optional<TRecoveryAssessment> AssessRecovery(const std::string& stem, const recovery::TCheckPorts& ports,
                                                  std::size_t solveAtMost) {
  TRecoveryAssessment assessment;
  assessment.Files = recovery::ParFilesOfSet(stem);
  if (assessment.Files.empty()) return assessment;
  assessment.Set = recovery::ReadParSet(assessment.Files, stem);
  if (!assessment.Set.Tied.empty()) {
    assessment.Kind = TRecoveryAssessment::TKind::Tied;
    return assessment;
  }
  if (!assessment.Set.Usable()) {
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
  if (assessment.AnyDamage() && assessment.MoreNeeded == 0) {
    if (assessment.Check.Lost.size() > solveAtMost) {
      // Enough by count; whether they solve is known only by solving.
      assessment.Rebuildable = true;
      assessment.ByCount = true;
      return assessment;
    }
    std::vector<std::uint16_t> exponents;
    for (const recovery::TRecoveryData& data : assessment.Set.Recovery) exponents.push_back(data.Exponent);
    recovery::TSolveResult solved = recovery::Solve(assessment.Check.Lost, exponents, ports.Stopped);
    if (solved.Kind == recovery::TSolveResult::TKind::Stopped) return std::nullopt;
    assessment.Rebuildable = solved.Kind == recovery::TSolveResult::TKind::Solved;
    // A singular choice with no spare: one more slice would give another.
    if (!assessment.Rebuildable) assessment.MoreNeeded = 1;
    else assessment.Solution = std::move(solved.Solution);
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

TRepairVerdict JudgeRepair(const TRecoveryAssessment& assessment, const std::string& stem) {
  using K = TRepairVerdict::TKind;
  TRepairVerdict verdict;
  switch (assessment.Kind) {
    case TRecoveryAssessment::TKind::None: verdict.Kind = K::NoRecovery; return verdict;
    case TRecoveryAssessment::TKind::Unusable: verdict.Kind = K::Unusable; return verdict;
    case TRecoveryAssessment::TKind::Tied: verdict.Kind = K::Tied; return verdict;
    case TRecoveryAssessment::TKind::Checked: break;
  }
  if (!assessment.AnyDamage()) {
    verdict.Kind = K::Whole;
    return verdict;
  }
  verdict.Names = ConflictsWithSha256(assessment, stem);
  if (!verdict.Names.empty()) {
    verdict.Kind = K::Conflict;
    return verdict;
  }
  // A piece is rewritten only as a file of the set's folder, never through
  // a link to somewhere else.
  for (const recovery::TFileCheck& file : assessment.Check.Files)
    if (file.State != recovery::TFileState::Intact && os::IsLink(file.Path)) verdict.Names.push_back(file.Name);
  if (!verdict.Names.empty()) {
    verdict.Kind = K::Link;
    return verdict;
  }
  verdict.Kind = assessment.Rebuildable ? K::Repairable : K::NotEnough;
  return verdict;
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

std::string OtherSetsText(const TRecoveryAssessment& assessment) {
  std::string text;
  if (assessment.Kind != TRecoveryAssessment::TKind::Checked) return text;
  const std::vector<std::string>& others = assessment.Set.OtherSets;
  for (std::size_t i = 0; i < others.size() && i < MaxNamed; ++i) {
    if (!text.empty()) text += CrLf;
    text += "修復用ファイル" + Quoted(others[i]) + "は別の分割ファイルの組のものなので、使いませんでした。";
  }
  if (others.size() > MaxNamed)
    text += CrLf + ("ほか " + CommaStr(static_cast<std::int64_t>(others.size() - MaxNamed)) + " 個の修復用ファイルも同様です。");
  return text;
}

std::string RepairVerdictText(const TRepairVerdict& verdict, const TRecoveryAssessment& assessment,
                              const std::string& stem) {
  using K = TRepairVerdict::TKind;
  switch (verdict.Kind) {
    case K::NoRecovery:
    case K::Whole:
      return {};
    case K::Unusable:
    case K::Tied:
      return UnusableLines(UnusableRecoveryFiles(assessment)) + CrLf + "修復用ファイルでは修復できません。";
    case K::Conflict:
      return ConflictText(verdict.Names, stem);
    case K::Link: {
      std::string text;
      for (std::size_t i = 0; i < verdict.Names.size() && i < MaxNamed; ++i)
        text += Quoted(verdict.Names[i]) + "はシンボリックリンクのため、修復できません（リンク先には書き込みません）。" + CrLf;
      return text + "修復用ファイルでは修復できません。";
    }
    case K::NotEnough:
      return "修復用ファイルでは修復できません。" + MoreRecoveryNeededText(assessment);
    case K::Repairable: {
      const std::size_t lost = assessment.Check.Lost.size();
      const std::size_t spare = assessment.Set.Recovery.size() - lost;
      const std::string count = CommaStr(static_cast<std::int64_t>(spare));
      if (assessment.ByCount)
        return "修復用データの数は足りています（失われたスライス " + CommaStr(static_cast<std::int64_t>(lost)) +
               " 個は多いため、修復できるかどうかは修復するときに計算します）。";
      return assessment.SlicesArePieces ? "修復用ファイルで修復できます（予備 " + count + " 個分）。"
                                        : "修復用ファイルで修復できます（予備のスライス " + count + " 個）。";
    }
  }
  return {};
}

}  // namespace tavrin
