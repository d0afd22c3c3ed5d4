#pragma once
// The texts of the split's end: the lines the end box adds, and the second
// box after a split that stopped with whole pieces on the disk.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// "3 個のファイルを「/media/stick」に作成しました。"
std::string PiecesWrittenLine(std::int64_t count, const std::string& folder);

// "チェックサムファイル「data.sha256」「data.crc」も作成しました。" for the
// files' paths; empty when there are none.
std::string ChecksumFilesLine(const std::vector<std::string>& paths);

// For each old file of the set (checksum file, recovery file, script,
// batch file) the split left that no longer fits the new pieces:
// "古いチェックサムファイル「X」は新しい分割ファイルと一致しません。" (修復用ファイル,
// シェルスクリプト, バッチファイル), joined by CR LF.
std::string StaleChecksumFilesText(const std::vector<std::string>& paths);

// "古い分割ファイルを 3 個削除しました。"; empty for none.
std::string OldPiecesRemovedLine(std::int64_t count);

// The question after a stopped split that left `count` whole pieces in
// `folder` (default No). `onThisDisk` is the number of them on the disk in
// the drive when the split spanned disks, -1 when it did not.
std::string StoppedSplitQuestion(std::int64_t count, const std::string& folder, std::int64_t onThisDisk);

}  // namespace tavrin
