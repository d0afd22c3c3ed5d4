#pragma once
// The shell script that joins pieces again on Linux or macOS, for a machine
// without this program: written beside the batch file, with the same base
// name and ".sh".
//
//   #!/bin/sh
//   cd -- "$(dirname -- "$0")" || exit 1
//   ... (two small functions: need, check)
//   check 0123...cdef 'movie.000'
//   check 4567...89ab 'movie.001'
//   ...
//   tmp=$(mktemp ./tmpXXXXXX) || exit 1
//   cat -- 'movie.000' 'movie.001' > "$tmp" || exit 1
//   mv -f -- "$tmp" 'movie.mp4' || exit 1
//
// It works in its own folder wherever it is started from. It carries the
// SHA-256 of each piece itself (no checksum file can cut the check short)
// and checks every piece before anything is written; with no sums (a split
// without checksums) it says so in a comment and on the terminal, and only
// makes sure each piece is there. The pieces are joined into a new temporary
// file in its folder (removed on any failure or signal), which takes the
// target's name by rename only when every piece was checked and copied: an
// existing file of that name is never truncated, followed through a link or
// removed. Every piece is named in order (the shell's own order of `movie.*`
// puts .1000 before .101). Every name is in single quotes ("'" written as
// '\''), so no name can run a command or expand; "--" ends the options
// before names that start with "-". A name with a line feed gets no script:
// the shell would read a second line (as the batch file refuses it).
// A piece that is missing or fails its check stops the script; when the
// set's recovery index (STEM.par2, named after the joined file) is there,
// the script also prints the par2 command that rebuilds it.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct TShellScript {
  std::string Text;   // LF line ends, ending in LF; empty when refused
  std::string Error;  // empty when Text is good; otherwise a message for the user
};

// The file-name parts of `pieces` name files in the script's folder; that of
// `joinedName` the file the script makes there. `sha256` holds each piece's
// SHA-256 in lower-case hex, in the order of `pieces`, or nothing when the
// split computed none.
TShellScript BuildShellScript(const std::vector<std::string>& pieces, const std::string& joinedName,
                              const std::vector<std::string>& sha256);

// Whether `text` is a join script of this program whose pieces (the names
// its `cat` joins) are all pieces STEM.NNN of `stemName`: an old script
// beside an older split of the same file, which the pieces' Yes covers.
bool ScriptJoinsPiecesOf(std::string_view text, std::string_view stemName);

// The script's name for a batch file's: movie.bat -> movie.sh (folder kept).
// For a batch file saved as movie.sh that is the batch file itself, which
// then gets no script.
std::string ScriptPathForBatch(const std::string& batchPath);

}  // namespace tavrin
