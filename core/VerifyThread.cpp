// The verify worker: hashes every piece of the set on the checksum stage, as
// a join would, and compares; nothing is written.

#include "VerifyThread.h"

#include <algorithm>

#include "ChecksumCheck.h"
#include "ChecksumFiles.h"
#include "HashedCopy.h"
#include "MyData.h"
#include "PathScan.h"

namespace tavrin {

namespace {

const char* const CheckingText = " を確認しています。";

}  // namespace

TVerifyThread::TVerifyThread(IWindowThread& window) : TWorkerThread(window) {}

void TVerifyThread::Execute() {
  FSucceeded = false;
  FPieces.clear();
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  const TChecksumSource source = FindChecksumSource(FFiles, exists);
  const auto text = source.Kind == TChecksumSource::TKind::None ? std::nullopt : ReadSmallFile(source.Path);
  FHasChecksumFile = text.has_value();
  if (!text) {
    FReport = NoChecksumFileText();
    FSucceeded = true;  // nothing to check is an answer too
    return;
  }
  const bool bySha256 = source.Kind == TChecksumSource::TKind::Sha256;
  // The pieces to hash: those the .sha256 names, else the list's rows.
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  const std::string folder = WithTrailingSeparator(FolderPart(source.Path));
  if (bySha256) {
    for (const TSha256Entry& entry : ParseSha256File(*text).Entries) {
      paths.push_back(folder + entry.Name);
      expected.push_back(entry.Hex);
    }
  } else {
    paths = FFiles;
  }

  std::int64_t total = 0;
  for (const std::string& path : paths) total += FileSizeOf(path);
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  TChecksumOptions options = FChecksumOptions;
  options.Sha256 = bySha256;
  options.Crc32 = !bySha256;
  TChecksumPipeline stage(options);
  std::vector<bool> present(paths.size(), true);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto part = static_cast<std::int64_t>(i);
    FMessage = FileNamePart(paths[i]) + CheckingText;
    UpdateMessage(progress);
    if (!exists(paths[i])) {
      present[i] = false;
    } else {
      os::TReadFile piece = os::TReadFile::Open(paths[i]);
      CopyHashed(piece, nullptr, std::nullopt, stage, part, [&progress](std::int64_t bytes) { progress.Add(bytes); });
    }
    stage.EndPart(part);
    if (Terminated()) return;
  }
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
  } else {
    const TCrcFile crc = ParseCrcFile(*text);
    const bool intact = crc.Size == sums.Size && crc.Crc32 == sums.Crc32 &&
                        std::find(present.begin(), present.end(), false) == present.end();
    FPieces.push_back({FileNamePart(source.Path), intact ? TState::Intact : TState::Damaged});
    FReport = intact ? AllIntactText(static_cast<std::int64_t>(paths.size())) : CrcMismatchText(FileNamePart(source.Path));
  }
  FSucceeded = true;
}

}  // namespace tavrin
