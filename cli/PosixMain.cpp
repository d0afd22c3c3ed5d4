// tavrin-cli's start on POSIX systems: the arguments are the native bytes.

#include <string>
#include <vector>

#include "CliMain.h"

int main(int argc, char** argv) { return tavrin::cli::CliMain({argv + 1, argv + argc}); }
