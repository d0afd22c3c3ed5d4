#include "CommandLine.h"

#include <filesystem>
#include <system_error>

namespace tavrin {

std::vector<std::string> CommandLineFiles(int argc, const char* const* argv) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::current_path(error);  // empty when the folder is gone
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    // Built from bytes, the path keeps them: no decoding anywhere.
    fs::path given(std::string(argv[i]));
    if (given.empty()) continue;
    if (given.is_relative() && !folder.empty()) given = folder / given;
    fs::path cleaned;
    for (const fs::path& part : given) {
      if (part != ".") cleaned /= part;
    }
    files.push_back(cleaned.string());
  }
  return files;
}

}  // namespace tavrin
