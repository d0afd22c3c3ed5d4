// The scratch helpers every platform shares; ScratchPosix.cpp and
// ScratchWin32.cpp make the folder and change what only the system can.

#include "support/Scratch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin::test {

std::string MakeBytes(std::int64_t size, unsigned seed) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    // A linear congruential step; each byte takes the state's top 8 bits, because the low bits of
    // such a generator repeat quickly.
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened also fails here, since writing to a failed stream leaves it
  // failed.
  if (!out.flush()) throw std::runtime_error("can't write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  // Returns a marker instead of throwing, so a test comparing contents fails with a readable
  // value.
  if (!in) return "<missing>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Errors go to `error`, so a missing folder yields an empty list rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder), error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Exactly 9 characters, with "tmp" as a prefix; rfind at position 0 only checks the start.
bool IsTemporaryName(const std::string& name) { return name.size() == 9 && name.rfind("tmp", 0) == 0; }

}  // namespace tavrin::test
