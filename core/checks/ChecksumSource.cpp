/*
 * Finds, reads and parses the checksum file of a join list's set, and words the lines that name a
 * checksum or recovery file that can't be used. LoadChecksums tries STEM.sha256 and, only when
 * that yields no usable entry, STEM.crc. Each file that is there but can't be read or parsed is
 * appended to Unusable in that order, so a failed .sha256 is still named when the .crc is taken.
 * Every read is capped by ChecksumReadLimit. UnusableLines and UnusableChecksumQuestion turn the
 * Unusable list into text.
 */
#include "checks/ChecksumSource.h"

#include "platform/SmallFiles.h"
#include "sets/NumberedSet.h"
#include "text/Language.h"
#include "text/PathScan.h"

#include <algorithm>

namespace tavrin {

namespace {

const char* const CrLf = "\r\n";
const TText NoLineText{"読み取れる行がありません", "no line that can be read"};
const TText NoSizeOrCrcText{"size= または crc32= の行がありません", "no size= or crc32= line"};

// Anything under the name, a dangling link or a folder too: a checksum file
// that is there in any form is used or named, never taken for none.
bool IsThere(const std::string& path, const os::TSystem& system) {
  return system.KindOf(path) != os::TKind::Missing || os::EntryExists(path);
}

}  // namespace

std::int64_t ChecksumReadLimit(std::int64_t rows) {
  constexpr std::int64_t LineMost = 67 + 255 + 2;
  constexpr std::int64_t Least = 64 * 1024;
  // With 324 bytes a line, 12 rows give 3,888 bytes, which raises to the floor of 65,536; 1,000
  // rows give 324,000. A count of zero or less counts as one row.
  return std::max(Least, std::max<std::int64_t>(rows, 1) * LineMost);
}

TLoadedChecksums LoadChecksums(const std::vector<std::string>& paths, const os::TSystem& system) {
  TLoadedChecksums loaded;
  // Only regular files count toward the numbered run, unlike IsThere for the checksum files.
  const auto exists = [&system](const std::string& path) { return system.KindOf(path) == os::TKind::File; };
  const std::string stem = CommonSetOrigin(paths).Stem;
  if (stem.empty()) return loaded;
  const TChecksumFileNames files = *ChecksumPathsForPiece(paths.front());
  const auto run = static_cast<std::int64_t>(NumberedSet(paths.front(), exists).size());
  // For example, a list of 3 rows whose run on disk has 500 pieces is read to 500 lines' worth,
  // 162,000 bytes.
  const std::int64_t limit = ChecksumReadLimit(std::max(static_cast<std::int64_t>(paths.size()), run));

  const auto read = [&](const std::string& path) -> std::optional<std::string> {
    const os::TSmallFile file = os::ReadSmallFile(path, limit);
    if (!file.Text) loaded.Unusable.push_back({path, os::ReasonInParentheses(file.Why)});
    return file.Text;
  };
  if (IsThere(files.Sha256, system)) {
    if (const auto text = read(files.Sha256)) {
      TSha256File parsed = ParseSha256File(*text);
      // A .sha256 with no line that reads is unusable, and the .crc is tried next.
      if (!parsed.Entries.empty()) {
        loaded.Source = {TChecksumSource::TKind::Sha256, files.Sha256, stem};
        loaded.Sha256 = std::move(parsed);
        return loaded;
      }
      loaded.Unusable.push_back({files.Sha256, Say(NoLineText)});
    }
  }
  if (IsThere(files.Crc, system)) {
    if (const auto text = read(files.Crc)) {
      TCrcFile parsed = ParseCrcFile(*text);
      // A .crc is used only when it has both size= and crc32=.
      if (parsed.Size && parsed.Crc32) {
        loaded.Source = {TChecksumSource::TKind::Crc, files.Crc, stem};
        loaded.Crc = std::move(parsed);
        return loaded;
      }
      loaded.Unusable.push_back({files.Crc, Say(NoSizeOrCrcText)});
    }
  }
  // When neither file is used, Kind stays None but Stem is still filled in.
  loaded.Source.Stem = stem;
  return loaded;
}

std::vector<std::string> SetNamesFromSha256(const std::string& piece, const os::TSystem& system) {
  std::vector<std::string> names;
  const auto files = ChecksumPathsForPiece(piece);
  if (!files) return names;
  const auto exists = [&system](const std::string& path) { return system.KindOf(path) == os::TKind::File; };
  const auto run = static_cast<std::int64_t>(NumberedSet(piece, exists).size());
  const auto text = os::ReadSmallFile(files->Sha256, ChecksumReadLimit(run)).Text;
  if (!text) return names;
  // Seven is the length of ".sha256"; removing it and the folder leaves the bare stem that each
  // named piece must share.
  const std::string stem = FileNamePart(files->Sha256.substr(0, files->Sha256.size() - 7));  // without ".sha256"
  for (const TSha256Entry& entry : ParseSha256File(*text).Entries) {
    TNumberedPiece named;
    // Entries that are no numbered piece, or that belong to another stem, are left out.
    if (ParseNumberedPiece(entry.Name, named) && named.Stem == stem) names.push_back(entry.Name);
  }
  return names;
}

std::string UnusableLines(const std::vector<TUnusableFile>& files) {
  std::string text;
  for (const TUnusableFile& file : files) {
    if (!text.empty()) text += CrLf;
    // The recovery files serve as the checksum source of a set without one.
    text += file.Path.ends_with(".par2")
                ? Say({"修復用ファイル「{1}」を使えません（{2}）。", "The recovery file \"{1}\" can't be used ({2})."},
                      {FileNamePart(file.Path), file.Why})
                : Say({"チェックサムファイル「{1}」を使えません（{2}）。", "The checksum file \"{1}\" can't be used ({2})."},
                      {FileNamePart(file.Path), file.Why});
  }
  return text;
}

std::string UnusableChecksumQuestion(const std::vector<TUnusableFile>& files) {
  return UnusableLines(files) + CrLf + Say({"確認せずに結合しますか。", "Join them unchecked?"});
}

}  // namespace tavrin
