/*
 * Tracks the old files that describe a set through a split. The run records each file it writes or
 * declines and sets the pieces' Yes once. Finish, at the end of a whole run, removes the covered
 * files and reports the rest as stale. ChecksumFileNamesSet serves as a NamesThisSet test for
 * checksum files.
 */
#include "split/OldSetFiles.h"

#include <algorithm>

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "platform/Files.h"
#include "platform/SmallFiles.h"
#include "sets/NumberedSet.h"

namespace tavrin {

namespace {

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

TOldSetFiles::TOldSetFiles(std::vector<TFile> files, os::TFileId source) : FFiles(std::move(files)), FSource(source) {}

// The source is matched by file identity, not by its path text.
bool TOldSetFiles::IsSource(const std::string& path) const { return os::IdOf(path) == FSource; }

bool TOldSetFiles::CoveredByPiecesYes(const std::string& path) const {
  // Cover also needs the path to be one of the listed old files, and its NamesThisSet test must
  // hold for what is at the path now.
  if (!FPieceYes || IsSource(path)) return false;
  const auto file = std::find_if(FFiles.begin(), FFiles.end(), [&](const TFile& f) { return f.Path == path; });
  return file != FFiles.end() && file->NamesThisSet(path);
}

void TOldSetFiles::Written(const std::string& path) { FWritten.push_back(path); }

void TOldSetFiles::Declined(const std::string& path) { FDeclined.push_back(path); }

std::vector<std::string> TOldSetFiles::Finish(const os::TSystem& system,
                                              const std::function<void(const os::TFileError&)>& failed) {
  std::vector<std::string> stale;
  for (const TFile& file : FFiles) {
    // Files rewritten this run, paths that no longer hold a file, and the source are skipped and
    // never reported.
    if (Contains(FWritten, file.Path) || system.KindOf(file.Path) != os::TKind::File || IsSource(file.Path)) continue;
    // A declined file is kept and reported even when the Yes would cover it.
    if (!Contains(FDeclined, file.Path) && CoveredByPiecesYes(file.Path)) {
      try {
        os::RemoveFile(file.Path);
        continue;
      } catch (const os::TFileError& e) {
        // After a failed removal the file falls through to the stale list, so it is still
        // reported.
        failed(e);
      }
    }
    stale.push_back(file.Path);
  }
  return stale;
}

bool ChecksumFileNamesSet(const std::string& path, const std::string& stemName, std::int64_t rows) {
  const auto text = os::ReadSmallFile(path, ChecksumReadLimit(rows)).Text;
  // An unreadable file gives no text and names no set.
  if (!text) return false;
  // Any path not ending in .crc is read as a .sha256.
  if (path.ends_with(".crc")) {
    const std::string original = ParseCrcFile(*text).Name;
    // The checksum names derived from the recorded original name must give exactly stemName.crc;
    // an empty name fails.
    return !original.empty() && ChecksumNamesForSource(original).Crc == stemName + ".crc";
  }
  const TSha256File file = ParseSha256File(*text);
  // An empty entry list fails, and a single entry of another stem fails the whole file.
  return !file.Entries.empty() && std::all_of(file.Entries.begin(), file.Entries.end(), [&](const TSha256Entry& entry) {
           TNumberedPiece piece;
           return ParseNumberedPiece(entry.Name, piece) && piece.Stem == stemName;
         });
}

}  // namespace tavrin
