#include "split/OldSetFiles.h"

#include <algorithm>

#include "platform/Files.h"

namespace tavrin {

namespace {

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

TOldSetFiles::TOldSetFiles(std::vector<TFile> files, os::TFileId source) : FFiles(std::move(files)), FSource(source) {}

bool TOldSetFiles::IsSource(const std::string& path) const { return os::IdOf(path) == FSource; }

bool TOldSetFiles::CoveredByPiecesYes(const std::string& path) const {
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
    if (Contains(FWritten, file.Path) || system.KindOf(file.Path) != os::TKind::File || IsSource(file.Path)) continue;
    if (!Contains(FDeclined, file.Path) && CoveredByPiecesYes(file.Path)) {
      try {
        os::RemoveFile(file.Path);
        continue;
      } catch (const os::TFileError& e) {
        failed(e);
      }
    }
    stale.push_back(file.Path);
  }
  return stale;
}

}  // namespace tavrin
