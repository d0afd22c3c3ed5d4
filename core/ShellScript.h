#pragma once
// The shell script that joins pieces again on Linux or macOS, for a machine
// without this program: written beside the batch file, with the same base
// name and ".sh".
//
//   #!/bin/sh
//   cd -- "$(dirname -- "$0")" || exit 1
//   if [ -f 'movie.sha256' ]; then ... sha256sum -c -- 'movie.sha256' || exit 1; fi
//   cat -- 'movie.000' 'movie.001' > 'movie.mp4' || { rm -f -- 'movie.mp4'; exit 1; }
//
// It works in its own folder wherever it is started from, checks the pieces
// when their .sha256 file is there (stopping at a mismatch, before anything
// is written, with the par2 command that rebuilds them when the set's
// STEM.par2 is there), and names every piece in order: the shell's own order of
// `movie.*` puts .1000 before .101. Every name is in single quotes ("'"
// written as '\''), so no name can run a command or expand; "--" ends the
// options before names that start with "-". A name with a line feed gets no
// script: the shell would read a second line (as the batch file refuses it).

#include <string>
#include <vector>

namespace tavrin {

struct TShellScript {
  std::string Text;   // LF line ends, ending in LF; empty when refused
  std::string Error;  // empty when Text is good; otherwise a message for the user
};

// The file-name parts of `pieces` and `sha256Name` name files in the
// script's folder; that of `joinedName` the file the script writes there.
TShellScript BuildShellScript(const std::vector<std::string>& pieces, const std::string& joinedName,
                              const std::string& sha256Name);

// The script's name for a batch file's: movie.bat -> movie.sh (folder kept).
std::string ScriptPathForBatch(const std::string& batchPath);

}  // namespace tavrin
