// The scratch folder on Windows: a fresh folder in the system's temporary
// folder, the read-only attribute, the process environment.

#include "support/Scratch.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tavrin::test {

std::filesystem::path FsPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The environment of the process itself, which the system's calls read
// (GetTempPathW), as well as the C library's copy.
void SetVariable(const char* name, const char* value) {
  ::_putenv_s(name, value != nullptr ? value : "");
  ::SetEnvironmentVariableA(name, value);
}

}  // namespace

TEnvSetting::TEnvSetting(const char* name, const char* value) : FName(name) {
  if (const char* old = std::getenv(name)) FOld = old;
  SetVariable(name, value);
}

TEnvSetting::~TEnvSetting() { SetVariable(FName, FOld ? FOld->c_str() : nullptr); }

TScratch::TScratch(const std::string& base) {
  const std::filesystem::path root = base.empty() ? std::filesystem::temp_directory_path() : FsPath(base);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = root / ("tavrin-test-" + std::to_string(random() % 1000000));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      FPath = Utf8(folder);
      return;
    }
  }
  throw std::runtime_error("can't make a scratch folder under " + Utf8(root));
}

TScratch::~TScratch() {
  for (const std::string& path : FImmutable) ::SetFileAttributesW(FsPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(FPath), ignored);
}

bool TScratch::MakeReadOnly(const std::string& path) {
  if (!::SetFileAttributesW(FsPath(path).c_str(), FILE_ATTRIBUTE_READONLY)) return false;
  FImmutable.push_back(path);
  return true;
}

unsigned ModeOf(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(FsPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

// Only the POSIX tests compare reasons of error codes; here the C library's text.
std::string ShownReason(int err) { return std::strerror(err); }

}  // namespace tavrin::test
