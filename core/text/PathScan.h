#pragma once
// Path scanning, written once over a dialect: which bytes separate folders,
// and which bytes begin a double-byte character (whose second byte must never
// be taken for a separator or a dot).
//
//   POSIX:   "/" separates; UTF-8 never hides a separator inside a character.
//   Windows: "\" and ":" separate; code page 932 lead bytes 0x81-0x9F and
//            0xE0-0xFC take the next byte with them (表 = 0x95 0x5C). The
//            form of names in batch files and in programs that use the
//            system's code page.
//   Windows with UTF-8 names, this program's own form there (the platform
//            layer turns them into UTF-16): "\", "/" and ":" separate, and
//            no byte of a UTF-8 character can be taken for one. The code
//            page 932 test would be wrong on UTF-8: in "あ\" (E3 81 82 5C)
//            it takes 0x82 for a lead byte and hides the separator.

#include <string>
#include <string_view>

namespace tavrin {

struct TPathDialect {
  bool (*IsSeparator)(char c);
  bool (*IsLeadByte)(unsigned char c);
  char Separator;  // the one appended to a folder that lacks it
};

extern const TPathDialect PosixDialect;
extern const TPathDialect WindowsDialect;
extern const TPathDialect WindowsUtf8Dialect;
const TPathDialect& NativeDialect();  // the dialect of this build's platform

// The file-name part: what follows the last separator ("C:\a\b.txt" -> "b.txt";
// "/home/me/b.txt" -> "b.txt"; no separator -> the whole path).
std::string FileNamePart(std::string_view path, const TPathDialect& d = NativeDialect());

// Everything before the file-name part, separator included ("/home/me/b.txt" -> "/home/me/").
std::string FolderPart(std::string_view path, const TPathDialect& d = NativeDialect());

// The folder that holds `path`, where a new file beside it is made: the
// folder part, or "." for a bare name ("/a/b" -> "/a/", "b" -> ".").
std::string FolderOfPath(std::string_view path, const TPathDialect& d = NativeDialect());

// The folder part as the join list shows it: without its final separator,
// except for a root, which keeps it ("/home/me/b.txt" -> "/home/me",
// "/b.txt" -> "/", "C:\b.txt" -> "C:\", "\\server\share\b.txt" -> "\\server\share";
// no separator -> empty).
std::string ShownFolderPart(std::string_view path, const TPathDialect& d = NativeDialect());

// The extension of a file name: from its last "." to the end, dot included,
// empty when the name has none ("archive.tar.gz" -> ".gz", ".profile" -> ".profile",
// "abc." -> ".", "README" -> "").
std::string ExtensionOf(std::string_view fileName, const TPathDialect& d = NativeDialect());

// The file name with its extension replaced by `suffix` (which brings its own
// dot); a name without one gets the suffix appended.
// ("movie.avi", ".000") -> "movie.000"; ("README", ".bat") -> "README.bat".
std::string ReplaceExtension(std::string_view fileName, std::string_view suffix,
                             const TPathDialect& d = NativeDialect());

// Whether a name read from a file (a checksum or recovery file, say) names a
// file of that file's own folder: not empty, not "." or "..", no NUL, and no
// separator of this platform ("/" everywhere; "\" and ":" on Windows), so not
// absolute either. What any other name points at is never probed, read,
// listed, joined or written.
bool IsNameInItsFolder(std::string_view name);

// The folder with one separator at its end (a trailing double-byte character
// whose second byte is 0x5C is not a separator, so it still gets one).
std::string WithTrailingSeparator(std::string_view folder, const TPathDialect& d = NativeDialect());

}  // namespace tavrin
