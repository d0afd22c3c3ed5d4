#include "support/Scratch.h"

#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::test {

TEnvSetting::TEnvSetting(const char* name, const char* value) : FName(name) {
  if (const char* old = std::getenv(name)) FOld = old;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

TEnvSetting::~TEnvSetting() {
  if (FOld) {
    ::setenv(FName, FOld->c_str(), 1);
  } else {
    ::unsetenv(FName);
  }
}

namespace {

bool RunChattr(const char* flag, const std::string& path) {
  const std::string command = std::string("chattr ") + flag + " -- '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

TScratch::TScratch(const std::string& base) {
  std::string root = base;
  if (root.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    root = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  }
  std::string pattern = root + "/tavrin-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed under " + root);
  FPath = pattern;
}

TScratch::~TScratch() {
  for (const std::string& path : FImmutable) RunChattr("-i", path);
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

bool TScratch::MakeReadOnly(const std::string& path) {
  if (::geteuid() != 0) return ::chmod(path.c_str(), 0444) == 0;
  if (!RunChattr("+i", path)) return false;
  FImmutable.push_back(path);
  return true;
}

std::string MakeBytes(std::int64_t size, unsigned seed) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("can't write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool IsTemporaryName(const std::string& name) { return name.size() == 9 && name.rfind("tmp", 0) == 0; }

std::string SystemText(int err) { return std::strerror(err); }

}  // namespace tavrin::test
