#include "Os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavrin-os-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }
  std::string PathOf(const std::string& name) const { return (FFolder / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
    return PathOf(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every name in the folder, so that a test sees a leftover temporary file.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FFolder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path FFolder;
};

// Sets an environment variable for one test and puts the old value back.
class TEnvSetting {
 public:
  TEnvSetting(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~TEnvSetting() {
    if (FOld) ::setenv(FName, FOld->c_str(), 1);
    else ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST_F(OsTest, KindSizeAndIdFollowLinks) {
  const std::string file = Write("file", "abc");
  fs::create_directory(PathOf("folder"));
  fs::create_symlink(file, PathOf("link"));
  fs::create_symlink(PathOf("folder"), PathOf("folderlink"));
  fs::create_hard_link(file, PathOf("hard"));
  Write("other", "abc");

  struct TRow {
    const char* Name;
    os::TKind Kind;
    std::optional<std::int64_t> Size;
  };
  const TRow rows[] = {
      {"missing", os::TKind::Missing, std::nullopt}, {"file", os::TKind::File, 3},
      {"folder", os::TKind::Folder, std::nullopt},   {"link", os::TKind::File, 3},
      {"folderlink", os::TKind::Folder, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(os::KindOf(PathOf(row.Name)), row.Kind);
    EXPECT_EQ(os::SizeOf(PathOf(row.Name)), row.Size);
  }
  EXPECT_EQ(os::KindOf("/dev/null"), os::TKind::Other);
  EXPECT_EQ(os::SizeOf("/dev/null"), std::nullopt);

  const auto id = os::IdOf(file);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(os::IdOf(PathOf("link")), id);
  EXPECT_EQ(os::IdOf(PathOf("hard")), id);
  EXPECT_NE(os::IdOf(PathOf("other")), id);
  EXPECT_EQ(os::IdOf(PathOf("missing")), std::nullopt);
}

TEST_F(OsTest, IsWritable) {
  EXPECT_TRUE(os::IsWritable(Write("file", "x")));
  EXPECT_FALSE(os::IsWritable(PathOf("missing")));
}

TEST_F(OsTest, FreeBytes) {
  const auto free = os::FreeBytes(FFolder.string());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0);
  EXPECT_EQ(os::FreeBytes(PathOf("missing")), std::nullopt);
  EXPECT_EQ(os::FreeBytes("/proc"), 0);
}

TEST_F(OsTest, WhatIsNotADiskIsFixed) {
  EXPECT_FALSE(os::IsRemovable(PathOf("missing")));
  EXPECT_FALSE(os::IsRemovable("/proc"));  // no block device behind it
}

// A sysfs tree of our own: sda is a fixed disk with one partition, sdb a
// removable one with one partition, loop0 a whole device without partitions.
TEST_F(OsTest, RemovableFlagOfTheWholeDisk) {
  const fs::path sys = FFolder / "sys";
  auto makeDevice = [&](const std::string& device, const char* removable) {
    fs::create_directories(sys / "devices" / device);
    if (removable) std::ofstream(sys / "devices" / device / "removable") << removable << "\n";
  };
  auto makePartition = [&](const std::string& partition) {
    fs::create_directories(sys / "devices" / partition);
    std::ofstream(sys / "devices" / partition / "partition") << "1\n";
  };
  makeDevice("sda", "0");
  makePartition("sda/sda1");
  makeDevice("sdb", "1");
  makePartition("sdb/sdb1");
  makeDevice("loop0", "1");
  makeDevice("md0", nullptr);
  fs::create_directories(sys / "dev" / "block");
  auto link = [&](const char* number, const std::string& device) {
    fs::create_directory_symlink("../../devices/" + device, sys / "dev" / "block" / number);
  };
  link("8:0", "sda");
  link("8:1", "sda/sda1");
  link("8:16", "sdb");
  link("8:17", "sdb/sdb1");
  link("7:0", "loop0");
  link("9:0", "md0");

  struct TRow {
    const char* Label;
    unsigned Major;
    unsigned Minor;
    bool Removable;
  };
  const TRow rows[] = {
      {"fixed disk", 8, 0, false},         {"partition of a fixed disk", 8, 1, false},
      {"removable disk", 8, 16, true},     {"partition of a removable disk", 8, 17, true},
      {"whole removable device", 7, 0, true}, {"no removable file", 9, 0, false},
      {"unknown device", 0, 42, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(os::IsRemovableDevice(sys.string(), makedev(row.Major, row.Minor)), row.Removable);
  }
}

TEST_F(OsTest, TempFolder) {
  fs::create_directory(PathOf("tmp"));
  const std::string file = Write("file", "x");
  struct TRow {
    const char* Label;
    std::optional<std::string> Tmpdir;  // nullopt: unset
    std::optional<std::string> Expected;
  };
  const TRow rows[] = {
      {"unset", std::nullopt, "/tmp"},
      {"empty", "", "/tmp"},
      {"a folder", PathOf("tmp"), PathOf("tmp")},
      {"missing", PathOf("missing"), std::nullopt},
      {"a file", file, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    TEnvSetting tmpdir("TMPDIR", row.Tmpdir ? row.Tmpdir->c_str() : nullptr);
    EXPECT_EQ(os::TempFolder(), row.Expected);
  }
}

TEST(Os, ErrorText) {
  EXPECT_FALSE(os::ErrorText(ENOENT).empty());
  EXPECT_NE(os::ErrorText(ENOENT), os::ErrorText(ENOSPC));
}

TEST_F(OsTest, NewUniqueFileIsPrivate) {
  const auto path = os::NewUniqueFile(FFolder.string(), "tmp");
  ASSERT_TRUE(path.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  errno = 0;
  EXPECT_EQ(os::NewUniqueFile(PathOf("missing"), "tmp"), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(OsTest, ReplaceFileContentsMakesANewFile) {
  const mode_t mask = ::umask(022);
  const int err = os::ReplaceFileContents(PathOf("new.bat"), "abc\r\n");
  ::umask(mask);
  ASSERT_EQ(err, 0) << os::ErrorText(err);
  EXPECT_EQ(Read(PathOf("new.bat")), "abc\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(PathOf("new.bat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // as any new file, not a private temporary one
  EXPECT_EQ(Names(), std::vector<std::string>{"new.bat"});
}

TEST_F(OsTest, ReplaceFileContentsTakesTheLongestName) {
  const std::string name = std::string(251, 'n') + ".bat";  // NAME_MAX bytes
  ASSERT_EQ(os::ReplaceFileContents(PathOf(name), "x"), 0);
  EXPECT_EQ(Read(PathOf(name)), "x");
  EXPECT_EQ(Names(), std::vector<std::string>{name});
}

TEST_F(OsTest, ReplaceFileContentsKeepsModeAndLink) {
  const std::string target = Write("old.bat", "a much longer old text");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, PathOf("link.bat"));

  ASSERT_EQ(os::ReplaceFileContents(PathOf("link.bat"), "new"), 0);
  EXPECT_EQ(Read(target), "new");
  EXPECT_TRUE(fs::is_symlink(PathOf("link.bat")));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.bat", "old.bat"}));
}

TEST_F(OsTest, ReplaceFileContentsFailsLeavingNothing) {
  fs::create_directory(PathOf("folder.bat"));
  struct TRow {
    const char* Label;
    std::string Path;
    int Err;
  };
  const TRow rows[] = {
      {"a folder in the way", PathOf("folder.bat"), EISDIR},
      {"missing folder", PathOf("missing/x.bat"), ENOENT},
      {"not a regular file", "/dev/null", EINVAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(os::ReplaceFileContents(row.Path, "text"), row.Err);
    EXPECT_EQ(Names(), std::vector<std::string>{"folder.bat"});
  }
}

}  // namespace
}  // namespace tavrin
