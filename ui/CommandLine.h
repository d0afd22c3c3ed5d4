#pragma once
// The command line: `tavrin [OPTION]... [FILE]...`. It is read before the
// application object exists, so that --help, --version and a wrong option are
// answered without a display. Qt's own options (-platform, -style ...) are
// passed on to the application object; everything else is Tavrin's. The file
// names are kept as the bytes they are, never decoded.

#include <string>
#include <vector>

namespace tavrin {

enum class TCommandAction {
  Run,            // open the window, with Files
  Help,           // print UsageText, exit 0
  Version,        // print VersionText, exit 0
  UnknownOption,  // print UnknownOptionText on standard error, exit 2
};

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  std::string UnknownOption;             // the first option nobody knows, as given
  std::vector<std::string> QtArguments;  // the program's name and Qt's options, for the application object
  std::vector<std::string> Files;        // in order, as given
};

// Reads argv. An argument starting with "-" is an option up to "--", which
// ends them: every argument after it is a file, "-x" too. A lone "-" is a
// file. The first --help (or -h) or --version decides; a wrong option before
// it does not.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// True when the messages' locale (LC_ALL, else LC_MESSAGES, else LANG, the
// first one set and not empty) is Japanese.
bool JapaneseMessages();

// The texts printed for --help, --version and a wrong option, each ending
// with a newline.
std::string UsageText(bool japanese);
std::string VersionText();
std::string UnknownOptionText(const std::string& option, bool japanese);

// True when the window would have nowhere to go: no platform asked for
// (QT_QPA_PLATFORM unset or empty, no -platform among Qt's options) and
// neither DISPLAY nor WAYLAND_DISPLAY set. Qt would abort then (exit 134)
// with advice to reinstall; the program says what is missing instead.
bool NoDisplay(const TCommandLine& line);
// "tavrin: no display (DISPLAY or WAYLAND_DISPLAY is not set)\n"
std::string NoDisplayText(bool japanese);

// Every file name made absolute against the current folder the way a drop
// names its files ("." parts dropped, ".." kept).
std::vector<std::string> AbsoluteFiles(const std::vector<std::string>& files);

// A file of the command line that can't be opened, and why.
struct TRefusedFile {
  std::string Path;
  std::string Reason;  // "ファイルが見つかりません。"...
};
// Splits `files` into those that are regular files (links followed), kept in
// their order, and the others with their reasons.
std::vector<std::string> OpenableFiles(const std::vector<std::string>& files, std::vector<TRefusedFile>& refused);

}  // namespace tavrin
