// The verify worker: hashes every piece of the set on the checksum stage, as
// a join would, and compares; nothing is written.

#include "VerifyThread.h"

#include <algorithm>

#include "ChecksumCheck.h"
#include "ChecksumFiles.h"
#include "HashedCopy.h"
#include "MyData.h"
#include "NumberOrder.h"
#include "NumberedSet.h"
#include "PathScan.h"
#include "RecoveryAssess.h"
#include "recovery/ParNames.h"

namespace tavrin {

namespace {

// Appended after a file name to form the progress message.
const char* const CheckingText = " を確認しています。";

}  // namespace

TVerifyThread::TVerifyThread(IWindowThread& window) : TWorkerThread(window) {}

void TVerifyThread::Execute() {
  // Results are reset first. A stop or a failed assessment then returns with FSucceeded false.
  FSucceeded = false;
  FPieces.clear();
  // Only regular files count as present.
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  const TChecksumSource source = FindChecksumSource(FFiles, exists);
  // With no source, or no text read from it, the branch below runs.
  const auto text = source.Kind == TChecksumSource::TKind::None ? std::nullopt : ReadSmallFile(source.Path);
  FHasChecksumFile = text.has_value();
  FRepair = TRepair::NoRecovery;
  if (!text) {
    // The recovery files are the checksum source where there is no other.
    const std::string stem = CommonSetOrigin(FFiles).Stem;
    // A false from AssessRepair means a stop. Any outcome other than Unusable has already filled
    // FPieces and FReport from PAR2 alone.
    if (!stem.empty() && !recovery::ParFilesOfSet(stem).empty()) {
      if (!AssessRepair(stem, {})) return;
      if (FRepair != TRepair::Unusable) {
        FHasChecksumFile = true;
        FSucceeded = true;
        return;
      }
    }
    // This is also reached when the recovery set is Unusable; FRepair keeps that value.
    FReport = NoChecksumFileText();
    FSucceeded = true;  // nothing to check is an answer too
    return;
  }
  const bool bySha256 = source.Kind == TChecksumSource::TKind::Sha256;
  // The pieces to hash: those the .sha256 names, else the list's rows.
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  // Names in the .sha256 file are relative to its own folder.
  const std::string folder = WithTrailingSeparator(FolderPart(source.Path));
  if (bySha256) {
    for (const TSha256Entry& entry : ParseSha256File(*text).Entries) {
      paths.push_back(folder + entry.Name);
      expected.push_back(entry.Hex);
    }
  } else {
    // One CRC-32 covers all the data joined, so the list's rows are hashed in the list's order.
    paths = FFiles;
  }

  std::int64_t total = 0;
  for (const std::string& path : paths) total += FileSizeOf(path);
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  TChecksumOptions options;
  options.Sha256 = bySha256;
  options.Crc32 = !bySha256;
  TChecksumPipeline stage(options);
  std::vector<bool> present(paths.size(), true);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto part = static_cast<std::int64_t>(i);
    FMessage = FileNamePart(paths[i]) + CheckingText;
    UpdateMessage(progress);
    // For a missing piece, EndPart is still called, so part i of the sums stays aligned with
    // paths[i].
    if (!exists(paths[i])) {
      present[i] = false;
    } else {
      os::TReadFile piece = os::TReadFile::Open(paths[i]);
      CopyHashed(piece, nullptr, std::nullopt, stage, part, [&progress](std::int64_t bytes) { progress.Add(bytes); });
    }
    stage.EndPart(part);
    if (Terminated()) return;
  }
  // Flush posts the final count however recently the last update went out.
  progress.Flush();
  const TChecksums sums = stage.Finish();

  std::vector<std::string> damaged;
  std::vector<std::string> missing;
  if (bySha256) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      TPiece piece{FileNamePart(paths[i]), TState::Intact};
      if (!present[i]) {
        piece.State = TState::Missing;
        missing.push_back(piece.Name);
      } else if (Sha256Hex(sums.Parts[i].Sha256) != expected[i]) {
        piece.State = TState::Damaged;
        damaged.push_back(piece.Name);
      }
      FPieces.push_back(piece);
    }
    FReport = damaged.empty() && missing.empty() ? AllIntactText(static_cast<std::int64_t>(paths.size()))
                                                 : DamageReportText(damaged, missing);
    // The recovery check runs only on damage. The SHA-256 verdict of each name is handed to it
    // through ports.Known.
    if ((!damaged.empty() || !missing.empty()) && !AssessRepair(source.Stem, FPieces)) return;
  } else {
    const TCrcFile crc = ParseCrcFile(*text);
    // Intact needs the size and CRC to match and every row to be present.
    const bool intact = crc.Size == sums.Size && crc.Crc32 == sums.Crc32 &&
                        std::find(present.begin(), present.end(), false) == present.end();
    FPieces.push_back({FileNamePart(source.Path), intact ? TState::Intact : TState::Damaged});
    FReport = intact ? AllIntactText(static_cast<std::int64_t>(paths.size())) : CrcMismatchText(FileNamePart(source.Path));
  }
  FSucceeded = true;
}

bool TVerifyThread::AssessRepair(const std::string& stem, const std::vector<TPiece>& known) {
  recovery::TCheckPorts ports;
  ports.Stopped = [this] { return Terminated(); };
  if (!known.empty()) {
    // Names that the checksum file did not judge get nullopt.
    ports.Known = [&known](const std::string& name) -> std::optional<bool> {
      for (const TPiece& piece : known)
        if (piece.Name == name) return piece.State == TState::Intact;
      return std::nullopt;
    };
  }
  std::int64_t total = 0;
  // The total is clamped at zero for each file.
  for (const std::string& path : FFiles) total += std::max<std::int64_t>(0, FileSizeOf(path));
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  ports.Progress = [&progress](std::int64_t bytes) { progress.Add(bytes); };
  // The lambdas capture progress by reference. They are used only inside AssessRecovery, while
  // progress still lives.
  ports.Checking = [&](const std::string& name) {
    FMessage = name + CheckingText;
    UpdateMessage(progress);
  };
  const std::optional<TRecoveryAssessment> assessment = AssessRecovery(stem, ports);
  if (!assessment) return false;
  progress.Flush();
  if (assessment->Kind == TRecoveryAssessment::TKind::None) return true;
  if (assessment->Kind == TRecoveryAssessment::TKind::Unusable) {
    FRepair = TRepair::Unusable;
    return true;
  }
  // With no checksum file, the PAR2 check alone builds the piece list and report. Otherwise the
  // checksum report built earlier is kept.
  if (known.empty()) {
    // PAR2 alone: its slices say which pieces are damaged or missing.
    // In the set's order (the main packet lists its files by their IDs).
    std::vector<const recovery::TFileCheck*> files;
    for (const recovery::TFileCheck& file : assessment->Check.Files) files.push_back(&file);
    // Sorted with CompareNumbersByValue, because the set's own order follows file IDs, not names.
    std::sort(files.begin(), files.end(), [](const recovery::TFileCheck* a, const recovery::TFileCheck* b) {
      return CompareNumbersByValue<char>(a->Name, b->Name, [](std::string_view x, std::string_view y) {
               return x.compare(y);
             }) < 0;
    });
    std::vector<std::string> damaged, missing;
    for (const recovery::TFileCheck* each : files) {
      const recovery::TFileCheck& file = *each;
      TPiece piece{file.Name, TState::Intact};
      if (file.State == recovery::TFileState::Damaged) {
        piece.State = TState::Damaged;
        damaged.push_back(file.Name);
      } else if (file.State != recovery::TFileState::Intact) {
        piece.State = TState::Missing;
        missing.push_back(file.Name);
      }
      FPieces.push_back(piece);
    }
    FReport = damaged.empty() && missing.empty() ? AllIntactText(static_cast<std::int64_t>(FPieces.size()))
                                                 : DamageReportText(damaged, missing);
  }
  // When nothing is lost, FRepair is left as it was.
  if (assessment->Check.Lost.empty()) return true;
  FRepair = assessment->Repairable ? TRepair::Repairable : TRepair::NotRepairable;
  FMoreNeeded = assessment->MoreNeeded;
  // The repair verdict goes on its own line after the damage report.
  FReport += "\r\n" + RepairableText(*assessment);
  return true;
}

}  // namespace tavrin
