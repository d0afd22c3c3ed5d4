#pragma once
// The files beside a set's pieces that describe the set (its checksum files,
// and any other kind that names the pieces), as a split that writes the set
// again treats the old ones:
//
//   - They stay until new ones replace them at the end of a whole run. A
//     stopped, failed or killed run leaves them describing the old set, so
//     that the mix of new and old pieces is called damaged, never intact
//     and never unchecked.
//   - The user's Yes to overwrite a piece of this run covers them: a new
//     file replaces an old one without a question when the old one names
//     pieces of this set (NamesThisSet). Any other file under that name is
//     asked about like a piece.
//   - A whole run that writes no new file under a name removes the old one
//     only after that Yes and when it names pieces of this set; otherwise it
//     stays, and is reported as no longer fitting the new pieces.
//
// The source of the split is never removed or replaced, whatever its name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Os.h"
#include "platform/System.h"

namespace tavrin {

class TOldSetFiles {
public:
  struct TFile {
    std::string Path;
    // Whether the file now at Path describes pieces of this set.
    std::function<bool(const std::string& path)> NamesThisSet;
  };
  TOldSetFiles() = default;
  TOldSetFiles(std::vector<TFile> files, os::TFileId source);

  // The user agreed to overwrite a piece of this run.
  void PieceOverwriteAgreed() { FPieceYes = true; }

  // At the end of a whole run, before a new file is written at `path` over
  // an old one: whether the pieces' Yes covers it (no question).
  bool CoveredByPiecesYes(const std::string& path) const;
  // What became of a file the run wrote or asked about.
  void Written(const std::string& path);
  void Declined(const std::string& path);

  // At the end of a whole run: each old file neither written nor declined is
  // removed when the pieces' Yes covers it; a removal that fails is told
  // through `failed`. Gives the old files that stay and no longer fit the
  // new pieces (declined ones included).
  std::vector<std::string> Finish(const os::TSystem& system,
                                  const std::function<void(const os::TFileError&)>& failed);

private:
  bool IsSource(const std::string& path) const;
  std::vector<TFile> FFiles;
  os::TFileId FSource;
  bool FPieceYes = false;
  std::vector<std::string> FWritten, FDeclined;
};

// Whether the checksum file at `path` describes the set of pieces named
// `stemName` ("movie" for movie.000 ...): a .sha256 with at least one line
// that reads and every such line naming a piece STEM.NNN; a .crc whose
// original name has that stem (movie.avi). Read no further than a file for
// `rows` pieces needs; a file that can't be read describes nothing.
bool ChecksumFileNamesSet(const std::string& path, const std::string& stemName, std::int64_t rows);

}  // namespace tavrin
