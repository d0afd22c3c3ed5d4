// The Windows file layer on real files: a new file carries a temporary name
// and the deletion mark until it is whole, a replaced file keeps its
// attributes, and every failure says its reason.

#include "platform/Files.h"
#include "platform/Os.h"
#include "platform/Replace.h"
#include "platform/TempName.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tavrin {
namespace {

using test::FolderEntries;
using test::FsPath;
using test::ReadFile;
using test::WriteFile;

// FsPath converts to the wide path that the W API needs; on failure the result is
// INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(FsPath(path).c_str()); }

// Each test gets its own TScratch, whose Path() and operator/ name the folder its files are made
// in.
class Win32Files : public ::testing::Test {
 protected:
  test::TScratch Scratch;
};

TEST_F(Win32Files, ANewFileHasATemporaryNameUntilItIsWhole) {
  const std::string piece = Scratch / "動画.000";
  os::TNewFile file = os::TNewFile::Create(Scratch.Path(), piece);
  file.Write("first ");
  file.Write("second");
  // While the file is still being written, the folder holds exactly one entry, and that entry is
  // not the final name.
  const auto meanwhile = FolderEntries(Scratch.Path());
  ASSERT_EQ(meanwhile.size(), 1u);
  EXPECT_TRUE(os::IsTemporaryName(meanwhile[0])) << meanwhile[0];
  // Size counts both writes: 6 + 6 = 12 bytes.
  EXPECT_EQ(file.Size(), 12);

  // After Publish the temporary entry is gone and only the final name is left.
  file.Publish(piece, os::TPublish::New, true);
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"動画.000"});
  EXPECT_EQ(ReadFile(piece), "first second");
}

TEST_F(Win32Files, AFileNeverPublishedIsGone) {
  {
    os::TNewFile file = os::TNewFile::Create(Scratch.Path(), Scratch / "x.000");
    file.Write(std::string(100000, 'x'));
  }
  // Leaving the scope destroys the unpublished file, and none of its 100000 bytes stay behind.
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{});

  // A publish that fails leaves the name as it was and no temporary.
  const std::string folder = Scratch / "in-the-way";
  // A folder takes the target name, so a Replace publish onto it has to throw.
  ASSERT_TRUE(::CreateDirectoryW(FsPath(folder).c_str(), nullptr));
  os::TNewFile file = os::TNewFile::Create(Scratch.Path(), folder);
  file.Write("data");
  EXPECT_THROW(file.Publish(folder, os::TPublish::Replace, true), os::TFileError);
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"in-the-way"});
}

TEST_F(Win32Files, AReplacedFileKeepsItsAttributes) {
  const std::string target = Scratch / "保存先.avi";
  WriteFile(target, "the old, longer bytes");
  // The attributes are set before the replace so the test can see that the new file carries them
  // over.
  ASSERT_TRUE(::SetFileAttributesW(FsPath(target).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // The file's identity is recorded to show that a different file takes the name after the commit.
  const auto oldId = os::IdOf(target);

  os::TReplaceFile replace = os::TReplaceFile::Begin(target);
  EXPECT_TRUE(replace.Existed());
  replace.Write("new");
  replace.Commit();

  EXPECT_EQ(ReadFile(target), "new");
  const DWORD now = AttributesOf(target);
  EXPECT_TRUE(now & FILE_ATTRIBUTE_HIDDEN) << std::hex << now;
  EXPECT_TRUE(now & FILE_ATTRIBUTE_ARCHIVE) << std::hex << now;
  // Renamed over the old one in one step: another file now has the name.
  EXPECT_NE(os::IdOf(target), oldId);
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"保存先.avi"});
}

TEST_F(Win32Files, AFileWithASecondNameIsWrittenInPlace) {
  const std::string target = Scratch / "target.bin";
  const std::string second = Scratch / "second.bin";
  WriteFile(target, "the old, longer bytes");
  // A hard link gives the file two names. Renaming a new file over one name would split them, so
  // the commit must write into the existing file: same identity, and both names read "new".
  ASSERT_TRUE(::CreateHardLinkW(FsPath(second).c_str(), FsPath(target).c_str(), nullptr));
  const auto oldId = os::IdOf(target);

  os::TReplaceFile replace = os::TReplaceFile::Begin(target);
  replace.Write("new");
  replace.Commit();

  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ReadFile(second), "new");
  EXPECT_EQ(os::IdOf(target), oldId);
  EXPECT_EQ(FolderEntries(Scratch.Path()), (std::vector<std::string>{"second.bin", "target.bin"}));
}

TEST_F(Win32Files, AReadOnlyFileIsNeitherReplacedNorRemoved) {
  const std::string target = Scratch / "locked.bin";
  WriteFile(target, "old");
  ASSERT_TRUE(Scratch.MakeReadOnly(target));
  try {
    // Begin must refuse at the start with Denied and name the path, so nothing is written to the
    // read-only file.
    os::TReplaceFile::Begin(target);
    ADD_FAILURE() << "a read-only file was taken for a replace";
  } catch (const os::TFileError& e) {
    EXPECT_EQ(e.Reason(), os::TReason::Denied) << e.what();
    EXPECT_EQ(e.Path(), target);
  }
  EXPECT_THROW(os::RemoveFile(target), os::TFileError);
  EXPECT_EQ(ReadFile(target), "old");
}

// What the split and the join read, nobody else writes meanwhile: the share
// modes turn writers away, so a source can't grow or shrink under the copy.
TEST_F(Win32Files, ASourceBeingReadCantBeChanged) {
  const std::string path = Scratch / "source.bin";
  WriteFile(path, "whole");
  const os::TReadFile source = os::TReadFile::Open(path);
  // The writer offers full read and write sharing, yet it must still fail, because the open source
  // does not let anyone else write.
  const HANDLE writer = ::CreateFileW(FsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The handle is closed only if the open succeeded against expectation, so no handle is left
  // open.
  if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
  // Deleting the file fails too while the source is open.
  EXPECT_FALSE(::DeleteFileW(FsPath(path).c_str()));
  // Other readers are welcome.
  EXPECT_EQ(os::TReadFile::Open(path).Size(), 5);
  EXPECT_EQ(source.Size(), 5);
}

TEST_F(Win32Files, OpenSaysWhyItFailed) {
  ASSERT_TRUE(::CreateDirectoryW(FsPath(Scratch / "folder").c_str(), nullptr));
  struct TRow {
    const char* Label;
    std::string Path;
    os::TReason Reason;
  };
  // The rows cover a missing file, a missing folder partway along the path, a folder, and the NUL
  // device. Each row must give its own reason, the path exactly as passed, and a non-empty
  // explanation.
  const TRow rows[] = {
      {"missing", Scratch / "missing.bin", os::TReason::Missing},
      {"missing folder on the way", Scratch / "gone\\x.bin", os::TReason::Missing},
      {"a folder", Scratch / "folder", os::TReason::Folder},
      {"a device", "NUL", os::TReason::NotAFile},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    try {
      os::TReadFile::Open(row.Path);
      ADD_FAILURE() << "opened";
    } catch (const os::TFileError& e) {
      EXPECT_EQ(e.Reason(), row.Reason) << e.what();
      EXPECT_EQ(e.Path(), row.Path);
      EXPECT_FALSE(e.Why().Text.empty());
    }
  }
}

TEST_F(Win32Files, QuestionsAboutFoldersAndDisks) {
  const std::string sub = Scratch / "sub";
  ASSERT_TRUE(::CreateDirectoryW(FsPath(sub).c_str(), nullptr));
  WriteFile(Scratch / "five", "12345");

  EXPECT_EQ(os::KindOf(Scratch.Path()), os::TKind::Folder);
  EXPECT_EQ(os::KindOf(Scratch / "five"), os::TKind::File);
  EXPECT_EQ(os::KindOf("NUL"), os::TKind::Other);
  EXPECT_EQ(os::KindOf(Scratch / "missing"), os::TKind::Missing);
  EXPECT_EQ(os::SizeOf(Scratch / "five"), 5);
  // A folder has no size: the result is nullopt, not zero.
  EXPECT_EQ(os::SizeOf(sub), std::nullopt);

  const os::TFreeSpace space = os::FreeSpace(Scratch.Path());
  // A falsy Why means the query succeeded; its Text is streamed out only when it did not.
  EXPECT_FALSE(space.Why) << space.Why.Text;
  EXPECT_GT(space.Bytes, 0);
  const os::TFreeSpace missing = os::FreeSpace(Scratch / "missing");
  EXPECT_TRUE(missing.Why);
  EXPECT_FALSE(missing.Why.Text.empty());

  EXPECT_TRUE(os::SameMount(Scratch.Path(), sub));
  EXPECT_EQ(os::DiskOf(Scratch.Path()), os::DiskOf(sub));
  EXPECT_FALSE(os::IsRemovable(Scratch.Path()));
  // WriteAccess is falsy when writing is allowed; for a missing path it carries the Missing
  // reason.
  EXPECT_FALSE(os::WriteAccess(Scratch / "five"));
  EXPECT_EQ(os::WriteAccess(Scratch / "missing").Reason, os::TReason::Missing);

  const auto temp = os::TempFolder();
  ASSERT_TRUE(temp);
  EXPECT_EQ(os::KindOf(*temp), os::TKind::Folder);
}

}  // namespace
}  // namespace tavrin
