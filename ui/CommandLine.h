#pragma once
// The files named on the command line (`tavrin FILE...`, and what a file
// manager's "Open With" passes), as the bytes they are.

#include <string>
#include <vector>

namespace tavrin {

// Every argument after the program's name, in order, made absolute against
// the current folder the way a drop names its files ("." parts dropped, ".."
// kept). Call it after the QApplication is made: Qt's own options (-style,
// -platform ...) are taken out of argc/argv there. The names are read from
// argv, never from QCoreApplication::arguments(), which decodes them.
std::vector<std::string> CommandLineFiles(int argc, const char* const* argv);

}  // namespace tavrin
