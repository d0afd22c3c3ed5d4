// New files that take their name only when complete, in both forms: nameless
// (O_TMPFILE) and, as on FAT, under a temporary name.

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::ReadFile;
using test::WriteFile;

// Runs every test twice: a true parameter selects the Named form (a visible temporary name until
// publishing), false the Nameless form. gtest builds a new fixture per test, so each test gets its
// own Scratch folder.
class NewFile : public ::testing::TestWithParam<bool> {
protected:
  os::TNaming Naming() const { return GetParam() ? os::TNaming::Named : os::TNaming::Nameless; }

  // The {} second argument is passed as is in every test; the returned file is still unpublished,
  // so the caller must either Publish it or let it be dropped.
  os::TNewFile Made(const std::string& data) {
    os::TNewFile file = os::TNewFile::Create(Scratch.Path(), {}, Naming());
    file.Write(data);
    return file;
  }
  test::TScratch Scratch;
};

TEST_P(NewFile, NamedOnlyWhenPublished) {
  // A fixed umask makes the expected 0644 of the published file independent of the mask the test
  // runner starts with; the old mask is restored only after the block, so publishing and
  // destruction both happen under 022.
  const mode_t mask = ::umask(022);
  {
    os::TNewFile file = Made("abc");
    const std::vector<std::string> meanwhile = FolderEntries(Scratch.Path());
    if (GetParam()) {
      // A new, private file under the temporary-name rule: "tmp" and six characters.
      ASSERT_EQ(meanwhile.size(), 1u);
      // Three characters of "tmp" plus six more give the nine checked here.
      EXPECT_EQ(meanwhile[0].size(), 9u);
      EXPECT_EQ(meanwhile[0].rfind("tmp", 0), 0u);
      // Until it is published, the temporary file is readable and writable by its owner only.
      EXPECT_EQ(test::ModeOf(Scratch / meanwhile[0]), 0600u);
    } else {
      EXPECT_EQ(meanwhile, std::vector<std::string>{});
    }
    // Publish runs inside the block, so the file object is destroyed after publishing, and the
    // checks below show that destruction leaves the published file in place.
    file.Publish(Scratch / "new", os::TPublish::New, false);
  }
  ::umask(mask);
  EXPECT_EQ(ReadFile(Scratch / "new"), "abc");
  EXPECT_EQ(test::ModeOf(Scratch / "new"), 0644u);  // as any new file, not a private temporary one
  // The temporary name is gone: the only entry left is the published name.
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"new"});
}

TEST_P(NewFile, DroppedUnpublishedLeavesNothing) {
  { os::TNewFile file = Made("abc"); }
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{});
  // Two at once get names of their own.
  os::TNewFile first = Made("1");
  os::TNewFile second = Made("2");
  first.Publish(Scratch / "1", os::TPublish::New, false);
  second.Publish(Scratch / "2", os::TPublish::New, false);
  EXPECT_EQ(ReadFile(Scratch / "1") + ReadFile(Scratch / "2"), "12");
}

TEST_P(NewFile, CantBeMadeInAMissingFolder) {
  try {
    // Creation must throw; if it returns, the test fails with "made".
    os::TNewFile::Create(Scratch / "missing", {}, Naming());
    ADD_FAILURE() << "made";
  } catch (const os::TFileError& e) {
    EXPECT_EQ(e.Path(), Scratch / "missing");
    EXPECT_EQ(e.Reason(), os::TReason::Missing);
  }
}

TEST_P(NewFile, ReplacesInOneStep) {
  // The old text is longer than either new text, so a tail left over from a write in place would
  // show in the final read.
  WriteFile(Scratch / "old", "a much longer old text");
  for (const auto how : {os::TPublish::New, os::TPublish::Replace}) {
    os::TNewFile file = Made(how == os::TPublish::New ? "new" : "replaced");
    // An exception would fail the test, so a New publish onto an existing name must not throw
    // here; only the Replace pass's text may remain, under the one name.
    file.Publish(Scratch / "old", how, how == os::TPublish::Replace);
  }
  EXPECT_EQ(ReadFile(Scratch / "old"), "replaced");
  EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"old"});
}

TEST_P(NewFile, AFailedPublishNamesTheFileAndLeavesNothing) {
  WriteFile(Scratch / "old", "old");
  struct TRow {
    const char* Label;
    std::string Path;
    os::TPublish How;
  };
  // A 256-byte name is longer than the 255-byte name limit of common file systems; the last row's
  // parent folder does not exist.
  const TRow rows[] = {
      {"name too long", Scratch / std::string(256, 'n'), os::TPublish::New},
      {"name too long, replacing", Scratch / std::string(256, 'n'), os::TPublish::Replace},
      {"missing folder", Scratch / "missing/piece.000", os::TPublish::New},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    os::TNewFile file = Made("data");
    try {
      file.Publish(row.Path, row.How, false);
      ADD_FAILURE() << "published";
    } catch (const os::TFileError& e) {
      EXPECT_EQ(e.Path(), row.Path);
      EXPECT_NE(e.Reason(), os::TReason::None);
      // The message text must also contain the target path, not only Path().
      EXPECT_NE(std::string(e.what()).find(row.Path), std::string::npos);
    }
    // This runs while the failed file object is still alive, so no temporary entry may outlive the
    // failed Publish.
    EXPECT_EQ(FolderEntries(Scratch.Path()), std::vector<std::string>{"old"});
  }
  // No failed publish, including the Replace row, may touch the existing file.
  EXPECT_EQ(ReadFile(Scratch / "old"), "old");
}

INSTANTIATE_TEST_SUITE_P(Both, NewFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "NamedTemporary" : "Nameless"; });

TEST(ReadFile, RefusesWhatIsNoRegularFileWithItsReason) {
  test::TScratch scratch;
  // A FIFO in the scratch folder gives a second non-regular case beside the /dev/null device.
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  const std::pair<std::string, os::TReason> rows[] = {
      {"/dev/null", os::TReason::NotAFile},
      {scratch / "fifo", os::TReason::NotAFile},
      {scratch.Path(), os::TReason::Folder},
      {scratch / "missing", os::TReason::Missing},
  };
  for (const auto& [path, reason] : rows) {
    SCOPED_TRACE(path);
    try {
      os::TReadFile::Open(path);
      ADD_FAILURE() << "opened";
    } catch (const os::TFileError& e) {
      EXPECT_EQ(e.Path(), path);
      EXPECT_EQ(e.Reason(), reason);
    }
  }
  // The reason a user reads for a FIFO or a device is the program's own.
  try {
    os::TReadFile::Open(scratch / "fifo");
  } catch (const os::TFileError& e) {
    // Why().Text must be the program's own Japanese message ("not a regular file (device, FIFO or
    // socket)"), not a system error string.
    EXPECT_EQ(e.Why().Text, "通常のファイルではありません（デバイス、FIFO またはソケット）。");
  }
}

}  // namespace
}  // namespace tavrin
