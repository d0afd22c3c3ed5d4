#pragma once
// The checksum file a join or a verify of a list uses, read from the disk.
//
// A file beside the set that exists but can't be used is never passed over:
// it is named with its reason, so that the caller asks (the join) or says
// (verify) that the pieces can't be checked against it. STEM.sha256 is tried
// first; when it can't be used and STEM.crc can, the .crc is used and the
// .sha256 stays named, for the end box. The recovery files are weighed apart
// (RecoveryAssess.h).

#include <cstdint>
#include <string>
#include <vector>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "platform/System.h"

namespace tavrin {

// A checksum file beside the set that can't be used, and why ("大きすぎます"
// and the like, without the final "。").
struct TUnusableFile {
  std::string Path;
  std::string Why;
};

struct TLoadedChecksums {
  TChecksumSource Source;  // Kind None: no file can be used (or there is none)
  TSha256File Sha256;      // with Kind Sha256: at least one line that reads
  TCrcFile Crc;            // with Kind Crc: its size and CRC-32 are there
  std::vector<TUnusableFile> Unusable;  // in the order tried
};

// The most bytes a checksum file for a set of `rows` pieces is read to: a
// line of STEM.sha256 is at most 67 bytes before the name ("\", 64 digits,
// two spaces), a name of 255 and a CR LF. Never under 64 KiB, so that a
// list that lacks most of its set still reads the set's file.
std::int64_t ChecksumReadLimit(std::int64_t rows);

// The set of `paths` (one numbered set in one folder, else nothing to load)
// and its checksum file. The limit counts the list's rows or the numbered
// run on disk, whichever is longer.
TLoadedChecksums LoadChecksums(const std::vector<std::string>& paths, const os::TSystem& system);

// For the numbered-set command: the names of the pieces of `piece`'s stem
// that the STEM.sha256 beside it names, in its order. Names of other files,
// and lines that can't be read, are left out (the join's check names them);
// empty when there is no such file or it can't be used.
std::vector<std::string> SetNamesFromSha256(const std::string& piece, const os::TSystem& system);

// "チェックサムファイル「X」を使えません（理由）。" for each, joined by CR LF.
std::string UnusableLines(const std::vector<TUnusableFile>& files);

// The question before a join when no checksum file beside the set can be
// used (default No): each file with its reason, then "確認せずに結合しますか。".
std::string UnusableChecksumQuestion(const std::vector<TUnusableFile>& files);

}  // namespace tavrin
