#pragma once
// The texts of the split's end: the lines the end box adds, and the second
// box after a split that stopped with whole pieces on the disk. In the
// current language (Language.h).

#include <cstdint>
#include <string>
#include <vector>

#include "split/SplitOutcome.h"

namespace tavrin {

// "3 個の分割したファイルを「/media/stick」に作成しました。"
std::string PiecesWrittenLine(std::int64_t count, const std::string& folder);

// "チェックサムファイル「data.sha256」「data.crc」も作成しました。" for the
// files' paths; empty when there are none.
std::string ChecksumFilesLine(const std::vector<std::string>& paths);

// What became of the recovery files, after the checksum files' line; empty
// when none were asked for:
//   "修復用ファイル「data.par2」「data.vol0+1.par2」～「data.vol2+1.par2」（4 個、199 MB）も作成しました。"
//   "修復用ファイルは作成していません（中止しました）。"
//   "修復用ファイルは作成していません（「data.vol0+1.par2」: ディスク容量が足りません）。"
std::string RecoveryFilesLine(const TSplitOutcome& outcome);

// For each old file of the set (checksum file, recovery file, script,
// batch file) the split left that no longer fits the new pieces:
// "古いチェックサムファイル「X」は、新しく分割したファイルと一致しません。"
// (修復用ファイル, シェルスクリプト, バッチファイル), joined by CR LF.
std::string StaleChecksumFilesText(const std::vector<std::string>& paths);

// "以前に分割したファイルを 3 個削除しました。"; empty for none.
std::string OldPiecesRemovedLine(std::int64_t count);

// The question after a stopped split that left `count` whole pieces in
// `folder` (default No). `onThisDisk` is the number of them on the disk in
// the drive when the split spanned disks (at least 1), -1 when it did not.
std::string StoppedSplitQuestion(std::int64_t count, const std::string& folder, std::int64_t onThisDisk);

// In place of the question when every one of the `count` pieces went to
// disks changed since: nothing on the disk in the drive can be removed.
std::string StoppedSplitOnEarlierDisksText(std::int64_t count, const std::string& folder);

// The first line of the end box after a stop in the recovery stage: the
// pieces are whole, the recovery files were not made.
std::string RecoveryStoppedHeadline();

}  // namespace tavrin
