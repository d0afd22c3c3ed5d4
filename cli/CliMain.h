#pragma once
// The body of tavrin-cli, called by the main routine of the platform
// (PosixMain.cpp, WindowsMain.cpp) with the arguments as UTF-8 or native
// bytes, program name left out.

#include <string>
#include <vector>

namespace tavrin::cli {

int CliMain(const std::vector<std::string>& args);

}  // namespace tavrin::cli
