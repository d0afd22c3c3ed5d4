/*
 * Checks how paths are cut into folder, file name and extension under three dialects. The first is
 * Windows with code page 932 names, where a 0x5C byte after a lead byte is no separator; the
 * others are Windows with UTF-8 names and POSIX. CheckRows feeds each table row through
 * FileNamePart, ShownFolderPart, ExtensionOf and ReplaceExtension, and checks that FolderPart plus
 * the name rebuilds the path byte for byte. Later tests cover appending a trailing separator, the
 * folder of a path with "." for a bare name, which dialect the platform uses by default, and which
 * names read from files count as names in their own folder.
 */
#include "text/PathScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// 表 in code page 932: its second byte is 0x5C, the value of "\".
const std::string Hyo = "\x95\x5C";

// One expected split. ShownFolder drops the trailing separator unless it is a root such as "C:\\"
// or "/", while FolderPart keeps it so that it joins straight onto the name.
struct TPathRow {
  const char* Label;
  std::string Path;
  std::string FileName;
  std::string ShownFolder;
  std::string Ext;
  std::string PieceName;  // the file name with its extension replaced by ".000"
};

void CheckRows(const std::vector<TPathRow>& rows, const TPathDialect& d) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    const std::string fileName = FileNamePart(row.Path, d);
    EXPECT_EQ(fileName, row.FileName);
    EXPECT_EQ(ShownFolderPart(row.Path, d), row.ShownFolder);
    // The extension comes from the file name alone, so a dot in a folder such as "My.Files" never
    // counts; the result keeps its dot, and a name that is only a leading dot, ".profile", is all
    // extension.
    EXPECT_EQ(ExtensionOf(fileName, d), row.Ext);
    // ReplaceExtension appends when there is no extension: "README" becomes "README.000", and an
    // empty name becomes just ".000".
    EXPECT_EQ(ReplaceExtension(fileName, ".000", d), row.PieceName);
    // The folder part and the file-name part together are the whole path.
    EXPECT_EQ(FolderPart(row.Path, d) + fileName, row.Path);
  }
}

// Under code page 932 the scan walks lead and trail bytes, so a 0x5C that follows a lead byte
// belongs to the character; a lead byte at the very end with no trail byte stays part of the name.
TEST(PathScan, WindowsDialectWithDoubleByteNames) {
  CheckRows(
      {
          {"plain", "C:\\data\\movie.avi.001", "movie.avi.001", "C:\\data", ".001", "movie.avi.000"},
          {"dot only in folder", "C:\\My.Files\\README", "README", "C:\\My.Files", "", "README.000"},
          {"file in drive root", "C:\\x.txt", "x.txt", "C:\\", ".txt", "x.000"},
          {"drive root alone", "A:\\", "", "A:\\", "", ".000"},
          {"drive-relative", "C:x.txt", "x.txt", "C:", ".txt", "x.000"},
          {"network share", "\\\\server\\share\\x.txt", "x.txt", "\\\\server\\share", ".txt", "x.000"},
          {"ends in a dot", "C:\\abc.", "abc.", "C:\\", ".", "abc.000"},
          {"only a leading dot", "C:\\d\\.profile", ".profile", "C:\\d", ".profile", ".000"},
          {"no folder", "archive.tar.gz", "archive.tar.gz", "", ".gz", "archive.tar.000"},
          {"0x5C at end of name", "C:\\data\\" + Hyo, Hyo, "C:\\data", "", Hyo + ".000"},
          {"0x5C at end of name with ext", "C:\\data\\" + Hyo + ".txt", Hyo + ".txt", "C:\\data", ".txt",
           Hyo + ".000"},
          {"0x5C at end of folder", "C:\\" + Hyo + "\\a.txt", "a.txt", "C:\\" + Hyo, ".txt", "a.000"},
          {"0x5C folder in a dotted name", "C:\\x." + Hyo + "\\README", "README", "C:\\x." + Hyo, "",
           "README.000"},
          {"lone lead byte at the end", "C:\\abc\x95", "abc\x95", "C:\\", "", "abc\x95.000"},
          // The upper range of lead bytes, 0xE0 to 0xFC: 0xE0 0x5C and 0xFC 0x5C are
          // characters of their own (the second byte no separator).
          {"0xE0 lead byte before 0x5C", "C:\\d\\\xE0\x5C", "\xE0\x5C", "C:\\d", "", "\xE0\x5C.000"},
          {"0xFC lead byte before 0x5C, then ext", "C:\\\xFC\x5C.txt", "\xFC\x5C.txt", "C:\\", ".txt",
           "\xFC\x5C.000"},
          {"0xE0 0x5C ending a folder", "C:\\\xE0\x5C\\a.txt", "a.txt", "C:\\\xE0\x5C", ".txt", "a.000"},
          // 0xA0 to 0xDF are single-byte kana: a following 0x5C is a separator.
          {"single-byte kana before a separator", "C:\\\xB1\\a.txt", "a.txt", "C:\\\xB1", ".txt", "a.000"},
      },
      WindowsDialect);
}

// Windows with UTF-8 names, the program's own form there: no byte of a
// character hides a separator, and "/" separates as "\\" does.
TEST(PathScan, WindowsUtf8Dialect) {
  // Here either '\\' or '/' separates, and a mixed path splits at the last of them, as
  // "C:\\a/b.txt" shows.
  CheckRows(
      {
          {"plain", "C:\\data\\movie.avi.001", "movie.avi.001", "C:\\data", ".001", "movie.avi.000"},
          // E3 81 82 5C: the code page 932 walk takes 0x82 as a lead byte and
          // swallows the separator.
          {"separator after あ", "C:\\あ\\b.txt", "b.txt", "C:\\あ", ".txt", "b.000"},
          {"Japanese name", "D:\\データ\\表.txt", "表.txt", "D:\\データ", ".txt", "表.000"},
          {"forward slashes", "C:/data/movie.avi", "movie.avi", "C:/data", ".avi", "movie.000"},
          {"mixed separators", "C:\\a/b.txt", "b.txt", "C:\\a", ".txt", "b.000"},
          {"file in drive root", "C:\\x.txt", "x.txt", "C:\\", ".txt", "x.000"},
          {"drive-relative", "C:x.txt", "x.txt", "C:", ".txt", "x.000"},
          {"network share", "\\\\server\\share\\x.txt", "x.txt", "\\\\server\\share", ".txt", "x.000"},
          {"no folder", "ファイル.bin", "ファイル.bin", "", ".bin", "ファイル.000"},
      },
      WindowsUtf8Dialect);
}

TEST(PathScan, PosixDialect) {
  // Only '/' separates here: a backslash or colon is an ordinary name character, and a double
  // slash at the start stays whole as the folder.
  CheckRows(
      {
          {"plain", "/data/movie.avi.001", "movie.avi.001", "/data", ".001", "movie.avi.000"},
          {"dot only in folder", "/home/me/My.Files/README", "README", "/home/me/My.Files", "", "README.000"},
          {"file in the root", "/x.txt", "x.txt", "/", ".txt", "x.000"},
          {"root alone", "/", "", "/", "", ".000"},
          {"double slash keeps both", "//x", "x", "//", "", "x.000"},
          {"relative", "sub/a.b", "a.b", "sub", ".b", "a.000"},
          {"no folder", "a.b", "a.b", "", ".b", "a.000"},
          {"backslash and colon are name characters", "/d/C:\\x.txt", "C:\\x.txt", "/d", ".txt", "C:\\x.000"},
          {"only a leading dot", "/home/me/.profile", ".profile", "/home/me", ".profile", ".000"},
          {"ends in a dot", "/abc.", "abc.", "/", ".", "abc.000"},
          {"UTF-8 name", "/データ/表.txt", "表.txt", "/データ", ".txt", "表.000"},
          {"trailing slash", "/home/me/", "", "/home/me", "", ".000"},
      },
      PosixDialect);
}

// A separator is added only when the folder does not already end in one; an empty folder gets
// none, and a bare drive "C:" becomes its root "C:\\".
TEST(PathScan, WithTrailingSeparator) {
  struct TRow {
    const char* Label;
    std::string Folder;
    const TPathDialect* Dialect;
    std::string Expected;
  };
  // Under code page 932 a folder ending in a 0x5C trail byte does not end in a separator, so one
  // more is added.
  const TRow rows[] = {
      {"drive root stays", "A:\\", &WindowsDialect, "A:\\"},
      {"folder gets one", "D:\\Work", &WindowsDialect, "D:\\Work\\"},
      {"0x5C trail byte is no separator", "D:\\" + Hyo, &WindowsDialect, "D:\\" + Hyo + "\\"},
      {"0x5C trail byte then separator", "D:\\" + Hyo + "\\", &WindowsDialect, "D:\\" + Hyo + "\\"},
      {"drive without root gets one", "C:", &WindowsDialect, "C:\\"},
      {"posix root stays", "/", &PosixDialect, "/"},
      {"posix folder gets one", "/home/me", &PosixDialect, "/home/me/"},
      {"posix folder keeps its one", "/home/me/", &PosixDialect, "/home/me/"},
      {"backslash is no posix separator", "/a\\", &PosixDialect, "/a\\/"},
      {"empty stays empty", "", &PosixDialect, ""},
      {"UTF-8 folder gets one", "C:\\あ", &WindowsUtf8Dialect, "C:\\あ\\"},
      {"UTF-8 folder keeps its slash", "C:/data/", &WindowsUtf8Dialect, "C:/data/"},
      {"UTF-8 drive without root gets one", "C:", &WindowsUtf8Dialect, "C:\\"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(WithTrailingSeparator(row.Folder, *row.Dialect), row.Expected);
  }
}

// The folder comes back with its trailing separator, as "/a/" for "/a/b"; a bare name gives "."
// and a drive-relative name gives just its drive, "C:".
TEST(PathScan, FolderOfPath) {
  struct TRow {
    const char* Label;
    std::string Path;
    const TPathDialect* Dialect;
    std::string Expected;
  };
  const TRow rows[] = {
      {"posix", "/a/b", &PosixDialect, "/a/"},
      {"posix bare name", "b", &PosixDialect, "."},
      {"windows", "C:\\あ\\b.txt", &WindowsUtf8Dialect, "C:\\あ\\"},
      {"windows bare name", "b.txt", &WindowsUtf8Dialect, "."},
      {"windows drive-relative", "C:b.txt", &WindowsUtf8Dialect, "C:"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(FolderOfPath(row.Path, *row.Dialect), row.Expected);
  }
}

// The FileNamePart overload without a dialect uses the native one, so each branch's example path
// uses that platform's separator.
TEST(PathScan, NativeDialectIsThisPlatforms) {
#ifdef _WIN32
  EXPECT_EQ(&NativeDialect(), &WindowsUtf8Dialect);
  EXPECT_EQ(FileNamePart("C:\\あ\\b.c"), "b.c");
#else
  EXPECT_EQ(&NativeDialect(), &PosixDialect);
  EXPECT_EQ(FileNamePart("/a/b.c"), "b.c");
#endif
}

// Names read from checksum and recovery files: only a name of the file's own
// folder is used.
TEST(PathScan, NameInItsFolder) {
  // Names with dots inside or at either end pass, as long as they are neither "." nor ".." and
  // carry no separator.
  for (const char* name : {"big.000", "映画.001", "a b", "..x", "x..", ".hidden"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsNameInItsFolder(name));
  }
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "/etc/passwd", "../x", "sub/x", "x/", std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsNameInItsFolder(name));
  }
  // "\" and ":" separate only on Windows; elsewhere they are characters of a name.
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  // Each of these is one name on POSIX, but on Windows it holds a separator or a drive prefix and
  // so points outside the folder.
  for (const char* name : {"a\\b", "C:x", "..\\x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsNameInItsFolder(name), !windows);
  }
}

}  // namespace
}  // namespace tavrin
