// A file the user named, replaced: it keeps its owner, group, bits, access
// control list, user attributes and hard links, by rename where nothing is
// lost and in place otherwise; what can't be replaced is named with its reason.

#include "platform/Replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "support/Mount.h"
#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::ReadFile;
using test::WriteFile;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256] = {};
  const ssize_t got = ::getxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(got));
}

bool RunCommand(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

void Replace(const std::string& path, const std::string& data) {
  os::TReplaceFile file = os::TReplaceFile::Begin(path);
  file.Write(data);
  file.Commit();
}

class ReplaceFile : public ::testing::Test {
protected:
  test::TScratch Scratch;
  const std::string Target = Scratch / "target";
};

// Owner and group (someone else's, where root can give it away), bits, an
// access control list and a user attribute: all carried onto the new file,
// which then takes the name in one step.
TEST_F(ReplaceFile, KeepsEverythingTheOldFileHad) {
  WriteFile(Target, "old bytes");
  ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Target.c_str(), 65534, 65534), 0);  // nobody:nogroup
  }
  if (!RunCommand("setfacl -m u:daemon:r " + Target)) GTEST_SKIP() << "no access control lists here (setfacl)";
  if (::setxattr(Target.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  const struct stat before = StatOf(Target);
  const std::string aclBefore = Attribute(Target, "system.posix_acl_access");

  Replace(Target, "new bytes");

  const struct stat after = StatOf(Target);
  EXPECT_EQ(ReadFile(Target), "new bytes");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(Attribute(Target, "system.posix_acl_access"), aclBefore);
  EXPECT_EQ(Attribute(Target, "user.note"), "kept");
  // Everything could be carried: replaced in one step, nothing left beside it.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"target"});
}

unsigned InodeFlags(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  EXPECT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0) << path;
  ::close(fd);
  return static_cast<unsigned>(flags);
}

// Every mode bit (setuid, setgid, sticky) and the inode flags chattr sets
// (no dump, no access time) are carried onto the new file, which then takes
// the name in one step.
TEST_F(ReplaceFile, KeepsEveryModeBitAndTheInodeFlags) {
  struct TRow {
    const char* Label;
    mode_t Mode;
    const char* Chattr;  // flags set on the old file, or none
    unsigned Flags;
  };
  const TRow rows[] = {
      {"setuid and setgid", 06750, nullptr, 0},
      {"sticky", 01644, nullptr, 0},
      {"no dump, no access time (chattr +dA)", 0640, "+dA", FS_NODUMP_FL | FS_NOATIME_FL},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    ::unlink(Target.c_str());
    WriteFile(Target, "old bytes");
    ASSERT_EQ(::chmod(Target.c_str(), row.Mode), 0);
    if (row.Chattr != nullptr && !RunCommand(std::string("chattr ") + row.Chattr + " " + Target)) {
      std::printf("[  SKIPPED ] %s: no inode flags here (chattr)\n", row.Label);
      continue;
    }
    const ino_t inode = StatOf(Target).st_ino;
    Replace(Target, "new bytes");
    EXPECT_EQ(ReadFile(Target), "new bytes");
    EXPECT_EQ(StatOf(Target).st_mode & 07777, row.Mode);
    EXPECT_EQ(InodeFlags(Target) & (FS_NODUMP_FL | FS_NOATIME_FL), row.Flags);
    EXPECT_NE(StatOf(Target).st_ino, inode);  // by rename: nothing was left behind
    EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"target"});
  }
}

// A second name of the file sees the new bytes: the file is written in place.
TEST_F(ReplaceFile, ASecondHardLinkSeesTheNewBytes) {
  WriteFile(Target, "old bytes, longer than the new ones");
  ASSERT_EQ(::link(Target.c_str(), (Scratch / "other name").c_str()), 0);
  const ino_t inode = StatOf(Target).st_ino;
  Replace(Target, "new bytes");
  EXPECT_EQ(ReadFile(Target), "new bytes");
  EXPECT_EQ(ReadFile(Scratch / "other name"), "new bytes");
  EXPECT_EQ(StatOf(Target).st_ino, inode);
  EXPECT_EQ(StatOf(Target).st_nlink, 2u);
}

// A file of someone else's that the user may write can't be given away: it
// is written in place and stays theirs. The user is a child that drops root's
// ids to nobody's; the file is root's, writable by all, in a folder nobody
// may write.
TEST_F(ReplaceFile, SomeoneElsesWritableFileStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  ASSERT_EQ(::chmod(Scratch.Path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((Scratch / "shared").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((Scratch / "shared").c_str(), 0777), 0);
  const std::string target = Scratch / "shared/target";
  WriteFile(target, "root's old bytes");
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const struct stat before = StatOf(target);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::setenv("TMPDIR", (Scratch / "shared").c_str(), 1);
    try {
      Replace(target, "nobody's new bytes");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const struct stat after = StatOf(target);
  EXPECT_EQ(ReadFile(target), "nobody's new bytes");
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(FolderEntries(Scratch / "shared"), std::vector<std::string>{"target"});
}

// A folder the user can't write (made immutable as root): the existing file
// in it is still written, in place, with the data made whole elsewhere first.
TEST_F(ReplaceFile, AWritableFileInAClosedFolderIsWrittenInPlace) {
  test::TEnvSetting tmpdir("TMPDIR", (Scratch / "tmp").c_str());
  ASSERT_EQ(::mkdir((Scratch / "tmp").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((Scratch / "closed").c_str(), 0755), 0);
  const std::string target = Scratch / "closed/target";
  WriteFile(target, "old bytes, longer than the new ones");
  // Root is stopped only by an immutable folder; a user by its bits.
  if (::geteuid() == 0) {
    if (!Scratch.MakeReadOnly(Scratch / "closed")) GTEST_SKIP() << "can't close a folder here (chattr)";
  } else {
    ASSERT_EQ(::chmod((Scratch / "closed").c_str(), 0555), 0);
  }
  const ino_t inode = StatOf(target).st_ino;
  EXPECT_NO_THROW(Replace(target, "new bytes"));
  ::chmod((Scratch / "closed").c_str(), 0755);
  EXPECT_EQ(ReadFile(target), "new bytes");
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(FolderEntries(Scratch / "closed"), std::vector<std::string>{"target"});
  EXPECT_EQ(FolderEntries(Scratch / "tmp"), std::vector<std::string>{});
}

// What can't be replaced is refused before anything is written, naming the
// file and the system's own reason.
TEST_F(ReplaceFile, RefusalsNameTheFileAndTheRealReason) {
  WriteFile(Scratch / "protected", "protected bytes");
  const bool locked = Scratch.MakeReadOnly(Scratch / "protected");
  ASSERT_EQ(::mkdir((Scratch / "folder").c_str(), 0755), 0);
  struct TRow {
    std::string Path;
    os::TReason Reason;
  };
  std::vector<TRow> rows{{Scratch / "folder", os::TReason::Folder}, {"/dev/null", os::TReason::NotAFile}};
  if (locked) rows.push_back({Scratch / "protected", os::TReason::Denied});
  std::string why;
  const auto mount = test::TMount::Tmpfs(Scratch / "ro", "1m", why);
  if (mount) {
    WriteFile(mount->Folder() + "/target", "on a read-only disk");
    if (mount->Remount("ro")) rows.push_back({mount->Folder() + "/target", os::TReason::ReadOnly});
  }
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Path);
    try {
      Replace(row.Path, "new");
      ADD_FAILURE() << "replaced";
    } catch (const os::TFileError& e) {
      EXPECT_EQ(e.Path(), row.Path);
      EXPECT_EQ(e.Reason(), row.Reason);
      EXPECT_NE(std::string(e.what()).find(row.Path + ": " + e.Why().Text), std::string::npos);
    }
  }
  if (mount) {
    EXPECT_EQ(ReadFile(mount->Folder() + "/target"), "on a read-only disk");
  }
  if (locked) {
    EXPECT_EQ(ReadFile(Scratch / "protected"), "protected bytes");
  }
  if (!mount) std::printf("[  SKIPPED ] the read-only mount: %s\n", why.c_str());
}

// Without Commit nothing changes, and nothing is left.
TEST_F(ReplaceFile, WithoutCommitNothingChanges) {
  WriteFile(Target, "old");
  { os::TReplaceFile file = os::TReplaceFile::Begin(Target); file.Write("new"); }
  EXPECT_EQ(ReadFile(Target), "old");
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"target"});
}

}  // namespace
}  // namespace tavrin
