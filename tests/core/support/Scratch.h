#pragma once
// A scratch folder for tests on real files, removed with everything in it
// when the test ends, and small helpers for the files in it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::test {

class TScratch {
public:
  // A new folder under `base` (default: TMPDIR or /tmp, as the test started).
  explicit TScratch(const std::string& base = "");
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  const std::string& Path() const { return FPath; }
  // The path of `name` in the folder.
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

  // Makes an existing file one this process may neither write nor delete:
  // chattr +i for root (whom permission bits don't stop), else mode 0444;
  // on Windows the read-only attribute.
  // False when that isn't possible here. Undone when the folder is removed.
  bool MakeReadOnly(const std::string& path);

private:
  std::string FPath;
  std::vector<std::string> FImmutable;
};

// Sets an environment variable for one test and puts the old value back
// (`value` null: unset).
class TEnvSetting {
public:
  TEnvSetting(const char* name, const char* value);
  ~TEnvSetting();
  TEnvSetting(const TEnvSetting&) = delete;
  TEnvSetting& operator=(const TEnvSetting&) = delete;

private:
  const char* FName;
  std::optional<std::string> FOld;
};

// The path as the standard library's file functions take it: the bytes as
// they are on POSIX systems, UTF-8 on Windows.
std::filesystem::path FsPath(const std::string& path);

// `size` bytes that differ from position to position and from seed to seed.
std::string MakeBytes(std::int64_t size, unsigned seed);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // "<missing>" when it can't be read
// A program of the build: `name` beside the running test program (a copy of
// the build run by another user finds its own), else `built` where the build
// put it.
std::string ProgramOfTheBuild(const std::string& name, const std::string& built);
// The reason the program shows for an error code, in the current language
// (Failure.h): its own words where it has them in Japanese, else the
// system's text.
std::string ShownReason(int err);
std::vector<std::string> FolderEntries(const std::string& folder);  // names, sorted
unsigned ModeOf(const std::string& path);  // permission bits (Windows: 0444 read-only, else 0666)
// A name of the program's temporary-name rule: "tmp" and six characters.
bool IsTemporaryName(const std::string& name);

}  // namespace tavrin::test
