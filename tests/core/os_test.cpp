/*
 * Checks the platform layer's file queries on real files in a scratch folder: kind, size and
 * identity through links, write access and free space with their failure reasons, removable-disk
 * detection over a sysfs tree built in that folder, TMPDIR handling, and whether two paths share a
 * mount. PathOf names files under the scratch folder, and Write creates them. Two tests depend on
 * the host, one mounting an ext4 image to compare with df and one needing root for a bind mount;
 * each skips when its setup is refused.
 */
#include "platform/Os.h"
#include "platform/posix/Sysfs.h"

#include <gtest/gtest.h>

#include "support/Mount.h"
#include "support/Scratch.h"

#include <cerrno>
#include <cstdio>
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
  // Gives the string path of name under the scratch folder; Write returns the same string, so rows
  // can refer to files by name alone.
  std::string PathOf(const std::string& name) const { return Scratch / name; }
  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteFile(PathOf(name), bytes);
    return PathOf(name);
  }
  test::TScratch Scratch;
  // Built from Scratch, which must stay declared above it because members are initialised in
  // declaration order.
  const fs::path FFolder{Scratch.Path()};
};

using test::TEnvSetting;

// KindOf and SizeOf follow symbolic links, so a link to a file is a File of 3 bytes and a link to
// a folder a Folder. SizeOf gives a value only for regular files: nullopt for folders, missing
// paths and /dev/null. IdOf is equal through a symlink and a hard link and nullopt for a missing
// path.
TEST_F(OsTest, KindSizeAndIdFollowLinks) {
  const std::string file = Write("file", "abc");
  fs::create_directory(PathOf("folder"));
  fs::create_symlink(file, PathOf("link"));
  fs::create_symlink(PathOf("folder"), PathOf("folderlink"));
  fs::create_hard_link(file, PathOf("hard"));
  // Same bytes as file, so IdOf must tell files apart by identity, not content.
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

// Reason None means writable; a missing path gives Missing together with a nonempty Text.
TEST_F(OsTest, WriteAccessSaysWhyNot) {
  EXPECT_EQ(os::WriteAccess(Write("file", "x")).Reason, os::TReason::None);
  const os::TFailure missing = os::WriteAccess(PathOf("missing"));
  EXPECT_EQ(missing.Reason, os::TReason::Missing);
  EXPECT_FALSE(missing.Text.empty());
}

// The answer is bytes or a reason: /proc reports 0 bytes, and a folder that cannot be queried
// returns a reason instead of passing for a full disk.
TEST_F(OsTest, FreeSpaceOrWhyNot) {
  const os::TFreeSpace free = os::FreeSpace(FFolder.string());
  EXPECT_FALSE(free.Why);
  EXPECT_GT(free.Bytes, 0);
  EXPECT_EQ(os::FreeSpace("/proc").Bytes, 0);
  // A folder that can't be asked is no full disk: the reason comes back.
  EXPECT_EQ(os::FreeSpace(PathOf("missing")).Why.Reason, os::TReason::Missing);
  // Adds 200-character components until the path exceeds 4096 bytes, so the query fails with
  // NameTooLong instead of Missing.
  std::string deep = FFolder.string();
  while (deep.size() <= 4096) deep += "/" + std::string(200, 'd');
  EXPECT_EQ(os::FreeSpace(deep).Why.Reason, os::TReason::NameTooLong);
}

// The blocks an ext4 file system keeps for the administrator are no room for
// the user: the free space is what df shows as available.
TEST_F(OsTest, FreeSpaceLeavesOutTheAdministratorsBlocks) {
  std::string why;
  const auto mount = test::TMount::NewImage(PathOf("disk.img"), "ext4", 32, PathOf("disk"), "", why);
  // Skips when the image cannot be made or mounted, with the reason NewImage left in why.
  if (!mount) GTEST_SKIP() << why;
  // -B1 makes df count in bytes and tail keeps only the number under the header.
  const std::string command = "df --output=avail -B1 " + mount->Folder() + " | tail -n 1";
  FILE* df = ::popen(command.c_str(), "r");
  ASSERT_NE(df, nullptr);
  long long available = -1;
  // If no number is read, available stays -1 and the comparison below fails as well.
  EXPECT_EQ(std::fscanf(df, "%lld", &available), 1);
  ::pclose(df);
  EXPECT_EQ(os::FreeSpace(mount->Folder()).Bytes, available);
}

TEST_F(OsTest, WhatIsNotADiskIsFixed) {
  // A missing path and a folder without a block device count as not removable instead of failing.
  EXPECT_FALSE(os::IsRemovable(PathOf("missing")));
  EXPECT_FALSE(os::IsRemovable("/proc"));  // no block device behind it
}

// A sysfs tree of our own: sda is a fixed disk with one partition, sdb a
// removable one with one partition, loop0 a whole device without partitions.
TEST_F(OsTest, RemovableFlagOfTheWholeDisk) {
  const fs::path sys = FFolder / "sys";
  // A null flag leaves the removable file out, as for md0, which must then read as not removable.
  auto makeDevice = [&](const std::string& device, const char* removable) {
    fs::create_directories(sys / "devices" / device);
    if (removable) std::ofstream(sys / "devices" / device / "removable") << removable << "\n";
  };
  auto makePartition = [&](const std::string& partition) {
    fs::create_directories(sys / "devices" / partition);
    // A partition folder holds a partition file and no removable flag; the sdb1 row expects its
    // parent's flag to be used.
    std::ofstream(sys / "devices" / partition / "partition") << "1\n";
  };
  makeDevice("sda", "0");
  makePartition("sda/sda1");
  makeDevice("sdb", "1");
  makePartition("sdb/sdb1");
  makeDevice("loop0", "1");
  makeDevice("md0", nullptr);
  fs::create_directories(sys / "dev" / "block");
  // Each dev/block/MAJOR:MINOR entry is a relative link into devices, resolved from the link's own
  // folder.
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
    // IsRemovableDevice takes the sysfs root and a device number; 0:42 has no link at all and must
    // give false.
    EXPECT_EQ(os::posix::IsRemovableDevice(sys.string(), makedev(row.Major, row.Minor)), row.Removable);
  }
}

// TMPDIR unset or empty falls back to /tmp and an existing folder is returned as given; a missing
// path or a regular file gives nullopt instead of falling back.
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
    // Sets TMPDIR for this row, or unsets it when given nullptr.
    TEnvSetting tmpdir("TMPDIR", row.Tmpdir ? row.Tmpdir->c_str() : nullptr);
    EXPECT_EQ(os::TempFolder(), row.Expected);
  }
}

// SameMount is false against another file system and against a missing path; FollowLink returns a
// link's target, a plain file's own path, and a dangling link's own path.
TEST_F(OsTest, SameMountAndFollowLink) {
  const std::string file = Write("file", "x");
  fs::create_symlink(file, PathOf("link"));
  fs::create_symlink(PathOf("gone"), PathOf("dangling"));
  EXPECT_TRUE(os::SameMount(file, FFolder.string()));
  EXPECT_FALSE(os::SameMount(file, "/proc"));
  EXPECT_FALSE(os::SameMount(file, PathOf("missing")));
  EXPECT_EQ(os::FollowLink(PathOf("link")), file);
  EXPECT_EQ(os::FollowLink(file), file);
  EXPECT_EQ(os::FollowLink(PathOf("dangling")), PathOf("dangling"));
}

// A bind mount shows the same file system (the same device number) at
// another mount, across which nothing can be renamed or linked.
TEST_F(OsTest, ABindMountIsAnotherMount) {
  // Only root may bind-mount, so an ordinary user skips instead of failing.
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  fs::create_directory(PathOf("shown"));
  fs::create_directory(PathOf("bound"));
  const std::string file = Write("shown/file", "x");
  if (std::system(("mount --bind '" + PathOf("shown") + "' '" + PathOf("bound") + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "mount --bind refused here";
  }
  // Both paths report the same disk, yet SameMount must still tell the bound view from the scratch
  // folder, so a matching device number is not enough.
  EXPECT_EQ(os::DiskOf(PathOf("shown")), os::DiskOf(PathOf("bound")));
  EXPECT_FALSE(os::SameMount(PathOf("bound"), FFolder.string()));
  EXPECT_FALSE(os::SameMount(PathOf("bound/file"), file));
  EXPECT_TRUE(os::SameMount(PathOf("bound"), PathOf("bound/file")));
  EXPECT_TRUE(os::SameMount(PathOf("shown"), FFolder.string()));
  // Still runs after failed EXPECT checks above, since those do not end the test.
  EXPECT_EQ(std::system(("umount '" + PathOf("bound") + "'").c_str()), 0);
}

}  // namespace
}  // namespace tavrin
