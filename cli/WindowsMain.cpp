// tavrin-cli's start on Windows: the arguments arrive as UTF-16 (wmain),
// so a Japanese name comes whole whatever the console's code page, and are
// handed on as UTF-8, the core's form. Standard output is binary: the batch
// text already ends its lines with CR LF, and a text-mode stream would add
// another CR before each LF.

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "CliMain.h"

namespace {

// False when an argument is no valid UTF-16 (a lone surrogate), which no
// UTF-8 name can carry.
bool ToUtf8(const wchar_t* wide, std::string& utf8) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  utf8.assign(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), bytes, nullptr, nullptr) != bytes) {
    return false;
  }
  utf8.pop_back();  // the terminating zero
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (_setmode(_fileno(stdout), _O_BINARY) == -1) {
    std::perror("tavrin-cli: standard output");
    return 1;
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg;
    if (!ToUtf8(argv[i], arg)) {
      std::fprintf(stderr, "tavrin-cli: argument %d is not valid Unicode\n", i);
      return 2;
    }
    args.push_back(std::move(arg));
  }
  return tavrin::cli::CliMain(args);
}
