// The scratch folder on POSIX systems: mkdtemp, chattr, permission bits.

#include "support/Scratch.h"

#include "platform/posix/Posix.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::test {

std::filesystem::path FsPath(const std::string& path) { return path; }  // the bytes as they are

TEnvSetting::TEnvSetting(const char* name, const char* value) : FName(name) {
  // Copied now, because the pointer getenv returns may not survive the setenv or unsetenv below.
  if (const char* old = std::getenv(name)) FOld = old;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

TEnvSetting::~TEnvSetting() {
  // A variable that had no value before is unset again rather than left empty.
  if (FOld) {
    ::setenv(FName, FOld->c_str(), 1);
  } else {
    ::unsetenv(FName);
  }
}

namespace {

bool RunChattr(const char* flag, const std::string& path) {
  // Sends the chattr command through the shell with the path in single quotes and its error output
  // discarded. Only exit status 0 counts as success.
  const std::string command = std::string("chattr ") + flag + " -- '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

TScratch::TScratch(const std::string& base) {
  std::string root = base;
  if (root.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    root = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  }
  std::string pattern = root + "/tavrin-test-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so `pattern` then holds the created folder's
  // path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed under " + root);
  FPath = pattern;
}

TScratch::~TScratch() {
  // Clears the immutable flag first, because remove_all cannot delete an immutable file. Errors
  // from either step are ignored.
  for (const std::string& path : FImmutable) RunChattr("-i", path);
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

bool TScratch::MakeReadOnly(const std::string& path) {
  // A non-root process only changes the mode bits. Nothing is recorded, since removing the folder
  // needs no undo step.
  if (::geteuid() != 0) return ::chmod(path.c_str(), 0444) == 0;
  if (!RunChattr("+i", path)) return false;
  FImmutable.push_back(path);
  return true;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Keeps the permission bits along with setuid, setgid and sticky; returns 0 when stat fails.
  return st.st_mode & 07777;
}

std::string ShownReason(int err) { return os::posix::FailureOf(err).Text; }

std::string ProgramOfTheBuild(const std::string& name, const std::string& built) {
  std::error_code error;
  // Any failure to read /proc/self/exe, or a program there that is not executable, falls back to
  // `built`.
  const auto here = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
  return !error && ::access(here.c_str(), X_OK) == 0 ? here.string() : built;
}

}  // namespace tavrin::test
