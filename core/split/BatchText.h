#pragma once
// The batch file that joins pieces again with the command processor's
// "copy /b", for a machine without this program.
//
// The text is written in code page 932 with CR LF line ends. Names are quoted
// and "%" is doubled, so that the command processor reads every name as it
// is; a name that can't be written safely that way (one holding '"', CR, LF or
// a character outside code page 932) gets no batch file at all. So does a name
// holding a character that a Windows file name can't hold (control
// characters, \ / : * ? < > |, and "¥", which code page 932 writes as "\"):
// copy would read it as a folder, a wildcard or a redirection.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Failure.h"

namespace tavrin {

struct TBatchText {
  std::string Text;   // code page 932 bytes, without the file's final CR LF
  std::string Error;  // empty when Text is good; otherwise a message for the user
};

// Lines past 200 bytes (counted in code page 932 bytes) hand over to the work
// files "_tvwork1"/"_tvwork2".
TBatchText BuildBatchText(const std::vector<std::string>& pieces, const std::string& joinedName);

// Whether the batch text `text` (as a batch file holds it, code page 932)
// joins exactly `pieces`, in order, into some file: an old batch file
// beside a new split still fits it.
bool BatchJoinsPieces(std::string_view text, const std::vector<std::string>& pieces);

// The proposed batch file name: the source's file-name part with its extension
// replaced by ".bat" (movie.mpg -> movie.bat, data -> data.bat).
std::string ProposedBatchName(const std::string& sourcePath);

// Writes `text` and one CR LF to `path` (created or replaced). Returns an
// empty string on success, else a message for the user naming the file and
// the reason.
std::string SaveBatchFile(const std::string& path, const std::string& text);

// What a split's text file (batch file, script, checksum file) that could
// not be saved says: "<kind>「path」を作成できませんでした。" and the reason.
std::string SaveFailureText(const std::string& kind, const std::string& path, const os::TFileError& error);

}  // namespace tavrin
