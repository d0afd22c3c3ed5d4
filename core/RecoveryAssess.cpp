/*
 * Judges whether a PAR2 recovery set beside a split set can repair it. It finds the set's files
 * from the stem, reads them, checks the pieces through the caller's ports, and, when pieces are
 * lost, tries to solve for them. The other functions turn the result into user text, naming at
 * most MaxNamed files.
 */
#include "RecoveryAssess.h"

#include <algorithm>

#include "MyData.h"
#include "PathScan.h"
#include "recovery/ParNames.h"
#include "recovery/Solve.h"

namespace tavrin {

namespace {

constexpr std::size_t MaxNamed = 10;

}  // namespace

std::optional<TRecoveryAssessment> AssessRecovery(const std::string& stem, const recovery::TCheckPorts& ports) {
  TRecoveryAssessment assessment;
  assessment.Files = recovery::ParFilesOfSet(stem);
  // With no recovery files, the assessment comes back with no files and Kind as constructed.
  if (assessment.Files.empty()) return assessment;
  assessment.Set = recovery::ReadParSet(assessment.Files);
  if (!assessment.Set.Complete()) {
    assessment.Kind = TRecoveryAssessment::TKind::Unusable;
    return assessment;
  }
  assessment.Kind = TRecoveryAssessment::TKind::Checked;
  assessment.Folder = FolderPart(stem);
  // A nullopt from CheckSet is passed up as is; VerifyThread reads it as a stop.
  std::optional<recovery::TSetCheck> check = recovery::CheckSet(assessment.Set, assessment.Folder, ports);
  if (!check) return std::nullopt;
  assessment.Check = std::move(*check);
  // When no source file has more than one slice, a slice stands for a whole piece, and the text
  // counts pieces' worth of data rather than slices.
  assessment.SlicesArePieces = std::all_of(assessment.Set.Files.begin(), assessment.Set.Files.end(),
                                           [](const recovery::TSourceFile& file) { return file.Slices.size() <= 1; });
  assessment.MoreNeeded = assessment.Check.MoreNeeded();
  // The count can say enough data is there while the equations still can't be solved; then
  // MoreNeeded is forced to 1, so the text still asks for more.
  if (!assessment.Check.Lost.empty() && assessment.MoreNeeded == 0) {
    std::vector<std::uint16_t> exponents;
    for (const recovery::TRecoveryData& data : assessment.Set.Recovery) exponents.push_back(data.Exponent);
    assessment.Repairable = recovery::SolveLost(assessment.Check.Lost, exponents).has_value();
    if (!assessment.Repairable) assessment.MoreNeeded = 1;
  }
  return assessment;
}

std::string MoreRecoveryNeededText(const TRecoveryAssessment& assessment) {
  const std::string count = CommaStr(static_cast<std::int64_t>(assessment.MoreNeeded));
  if (assessment.SlicesArePieces) return "あと " + count + " 個分の修復用データが必要です。";
  return "あと " + count + " 個の修復用スライスが必要です。";
}

std::string RebuiltText(const std::vector<std::string>& names) {
  std::string text;
  // Names at most MaxNamed files. For example, 13 names give 10 lines and then "ほか 3 個".
  for (std::size_t i = 0; i < names.size() && i < MaxNamed; ++i) {
    if (!text.empty()) text += "\r\n";
    text += "修復用ファイルで「" + FileNamePart(names[i]) + "」を復元しました。";
  }
  if (names.size() > MaxNamed)
    text += "\r\nほか " + CommaStr(static_cast<std::int64_t>(names.size() - MaxNamed)) + " 個のファイルを復元しました。";
  return text;
}

std::string RepairableText(const TRecoveryAssessment& assessment) {
  if (assessment.Repairable) {
    // The spare count is the recovery blocks minus the lost ones. For example, 5 blocks and 3 lost
    // give 2.
    const std::size_t spare = assessment.Set.Recovery.size() - assessment.Check.Lost.size();
    const std::string count = CommaStr(static_cast<std::int64_t>(spare));
    return assessment.SlicesArePieces ? "修復用ファイルで修復できます（予備 " + count + " 個分）。"
                                      : "修復用ファイルで修復できます（予備のスライス " + count + " 個）。";
  }
  return "修復用ファイルでは修復できません。" + MoreRecoveryNeededText(assessment);
}

}  // namespace tavrin
