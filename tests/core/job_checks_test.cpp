// The checks before a split or a join starts, on scripted answers of the
// system: no real disk, no real file.
#include "workers/JobChecks.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using os::TKind;

// A system in a table: what each path is, which folders sit on a removable
// disk and how many bytes each folder has free. Records what was asked.
struct TFakeSystem : os::TSystem {
  // KindOf answers TKind::Missing for any path not in this map.
  std::map<std::string, TKind> Kinds;  // missing from the map: Missing
  std::vector<std::string> Removable;
  // For a folder not in this map, FreeSpace returns 0 bytes with a Missing failure.
  std::map<std::string, std::int64_t> FreeBytes;  // missing: can't be asked

  // These logs are mutable because the overrides are const. Each call appends its path, so the
  // tests can check which questions were asked, and how many times.
  mutable std::vector<std::string> KindAsked;
  mutable std::vector<std::string> RemovableAsked;
  mutable std::vector<std::string> SpaceAsked;

  TKind KindOf(const std::string& path) const override {
    KindAsked.push_back(path);
    const auto kind = Kinds.find(path);
    return kind == Kinds.end() ? TKind::Missing : kind->second;
  }
  bool IsRemovable(const std::string& folder) const override {
    RemovableAsked.push_back(folder);
    for (const std::string& removable : Removable)
      if (removable == folder) return true;
    return false;
  }
  // The second member of the result carries the failure; {} means the answer is good.
  os::TFreeSpace FreeSpace(const std::string& folder) const override {
    SpaceAsked.push_back(folder);
    const auto free = FreeBytes.find(folder);
    if (free == FreeBytes.end()) return {0, os::Failure(os::TReason::Missing)};
    return {free->second, {}};
  }
};

// Ready, NoSource and EmptyList map to empty text; each of the others maps to a fixed Japanese
// message.
TEST(JobChecks, MessagesOfTheRefusals) {
  struct TCase {
    TJobCheck Check;
    std::string Text;
  };
  const TCase cases[] = {
      {TJobCheck::Ready, ""},
      {TJobCheck::NoSource, ""},
      {TJobCheck::SourceMissing, "指定したファイルが見つかりません。"},
      {TJobCheck::FolderNotReady, "指定したフォルダの準備ができていません。"},
      {TJobCheck::NoSpace, "ディスク容量が足りません。"},
      {TJobCheck::EmptyList, ""},
      {TJobCheck::PasteFileMissing, "結合しようとしているファイルで、存在しないファイルがあります。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Check));
    EXPECT_EQ(JobCheckMessage(c.Check), c.Text);
  }
}

// Only TKind::File passes. Missing, Folder and Other all give SourceMissing, so the user sees one
// message for each way the source can fail.
TEST(JobChecks, CutSource) {
  struct TCase {
    const char* Label;
    std::string Source;
    std::optional<TKind> Kind;  // none: not in the table (missing)
    TJobCheck Want;
  };
  const TCase cases[] = {
      {"no source chosen", "", std::nullopt, TJobCheck::NoSource},
      {"a regular file", "/data/movie.avi", TKind::File, TJobCheck::Ready},
      {"vanished since it was chosen", "/data/movie.avi", std::nullopt, TJobCheck::SourceMissing},
      {"replaced by a folder", "/data/movie.avi", TKind::Folder, TJobCheck::SourceMissing},
      {"replaced by a device or a FIFO", "/data/movie.avi", TKind::Other, TJobCheck::SourceMissing},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TFakeSystem system;
    if (c.Kind) system.Kinds[c.Source] = *c.Kind;
    EXPECT_EQ(CheckCutSource(c.Source, system), c.Want);
    // An empty source is refused before the system is asked anything.
    EXPECT_EQ(system.KindAsked.size(), c.Source.empty() ? 0u : 1u);
  }
}

TEST(JobChecks, CutFolder) {
  // The source is 3,000,000 bytes. A fixed disk with exactly 3,000,000 bytes free is Ready, and
  // one with 2,999,999 is NoSpace.
  constexpr std::int64_t Source = 3000000;
  struct TCase {
    const char* Label;
    std::optional<TKind> Kind;
    bool Removable;
    std::optional<std::int64_t> Free;  // none: the folder can't be asked
    TJobCheck Want;
    bool WantRemovable;
    bool SpaceAsked;
  };
  // A failed space query counts as no space. A removable disk is Ready even when full, and its
  // space is never asked. In the "a device" row, the disk is marked removable but WantRemovable is
  // false: the kind check rejects it before removability is reported.
  const TCase cases[] = {
      {"fixed disk, room to spare", TKind::Folder, false, std::int64_t{1} << 40, TJobCheck::Ready, false, true},
      {"fixed disk, exactly the source's size", TKind::Folder, false, Source, TJobCheck::Ready, false, true},
      {"fixed disk, one byte short", TKind::Folder, false, Source - 1, TJobCheck::NoSpace, false, true},
      {"fixed disk that can't be asked", TKind::Folder, false, std::nullopt, TJobCheck::NoSpace, false, true},
      // The worker tests a removable disk piece by piece.
      {"removable disk, full", TKind::Folder, true, 0, TJobCheck::Ready, true, false},
      {"removable disk, room", TKind::Folder, true, std::int64_t{1} << 40, TJobCheck::Ready, true, false},
      {"no such folder", std::nullopt, false, std::int64_t{1} << 40, TJobCheck::FolderNotReady, false, false},
      {"a file, not a folder", TKind::File, false, std::int64_t{1} << 40, TJobCheck::FolderNotReady, false, false},
      {"a device", TKind::Other, true, std::int64_t{1} << 40, TJobCheck::FolderNotReady, false, false},
  };
  const std::string folder = "/media/disk";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TFakeSystem system;
    if (c.Kind) system.Kinds[folder] = *c.Kind;
    if (c.Removable) system.Removable.push_back(folder);
    if (c.Free) system.FreeBytes[folder] = *c.Free;
    const TCutFolderCheck check = CheckCutFolder(folder, Source, system);
    EXPECT_EQ(check.Result, c.Want);
    EXPECT_EQ(check.Removable, c.WantRemovable);
    // Space is asked once, for the whole source, and only of a fixed disk.
    EXPECT_EQ(system.SpaceAsked, c.SpaceAsked ? std::vector<std::string>{folder} : std::vector<std::string>{});
    // Whatever the outcome, the folder's kind is asked exactly once.
    EXPECT_EQ(system.KindAsked, std::vector<std::string>{folder});
  }
}

// Missing and Folder rows give PasteFileMissing, and an Other row alone gives PasteFileNotAFile. A
// missing row outranks an Other row even when it comes later in the list. A duplicate path is
// accepted.
TEST(JobChecks, PasteFiles) {
  struct TCase {
    const char* Label;
    std::vector<std::pair<std::string, std::optional<TKind>>> Rows;
    TJobCheck Want;
  };
  const TCase cases[] = {
      {"empty list", {}, TJobCheck::EmptyList},
      {"one file", {{"/d/a.000", TKind::File}}, TJobCheck::Ready},
      {"every row a file", {{"/d/a.000", TKind::File}, {"/d/a.001", TKind::File}, {"/d/a.002", TKind::File}},
       TJobCheck::Ready},
      {"a vanished row", {{"/d/a.000", TKind::File}, {"/d/a.001", std::nullopt}, {"/d/a.002", TKind::File}},
       TJobCheck::PasteFileMissing},
      {"a row replaced by a folder", {{"/d/a.000", TKind::File}, {"/d/a.001", TKind::Folder}},
       TJobCheck::PasteFileMissing},
      {"a row replaced by a device or a FIFO", {{"/d/a.000", TKind::Other}}, TJobCheck::PasteFileNotAFile},
      {"a FIFO and a vanished row", {{"/d/a.000", TKind::Other}, {"/d/a.001", std::nullopt}},
       TJobCheck::PasteFileMissing},
      {"several missing rows", {{"/d/a.000", std::nullopt}, {"/d/a.001", std::nullopt}},
       TJobCheck::PasteFileMissing},
      {"the same file twice", {{"/d/a.000", TKind::File}, {"/d/a.000", TKind::File}}, TJobCheck::Ready},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TFakeSystem system;
    std::vector<std::string> paths;
    for (const auto& [path, kind] : c.Rows) {
      paths.push_back(path);
      // A row with no kind is left out of the table, so KindOf reports it as Missing.
      if (kind) system.Kinds[path] = *kind;
    }
    EXPECT_EQ(CheckPasteFiles(paths, system), c.Want);
  }
}

TEST(JobChecks, OnlyARegularFileIsJoinable) {
  EXPECT_TRUE(IsJoinable(TKind::File));
  EXPECT_FALSE(IsJoinable(TKind::Missing));
  EXPECT_FALSE(IsJoinable(TKind::Folder));
  EXPECT_FALSE(IsJoinable(TKind::Other));
}

// The real questions, on a real file and a real folder.
TEST(JobChecks, TheRealSystemAnswers) {
  test::TScratch scratch;
  const std::string folder = scratch.Path();
  const std::string file = scratch / "source.bin";
  test::WriteFile(file, "data");
  const os::TSystem& ask = os::RealSystem();
  EXPECT_EQ(CheckCutSource(file, ask), TJobCheck::Ready);
  EXPECT_EQ(CheckCutSource(folder, ask), TJobCheck::SourceMissing);
  // A regular file passed as the target folder gives FolderNotReady. The real folder has room for
  // 4 bytes whether or not its disk is removable.
  EXPECT_EQ(CheckCutFolder(file, 4, ask).Result, TJobCheck::FolderNotReady);
  EXPECT_EQ(CheckCutFolder(folder, 4, ask).Result, TJobCheck::Ready);
  EXPECT_EQ(CheckPasteFiles({file, file}, ask), TJobCheck::Ready);
  EXPECT_EQ(CheckPasteFiles({file, folder}, ask), TJobCheck::PasteFileMissing);
  // A missing row passes only as a piece the join rebuilds; a folder never.
  const std::string gone = scratch / "gone.003";
  EXPECT_EQ(CheckPasteFiles({file, gone}, ask), TJobCheck::PasteFileMissing);
  // The third argument lists paths that may be missing: a listed missing row passes, but a listed
  // folder is still refused.
  EXPECT_EQ(CheckPasteFiles({file, gone}, ask, {gone}), TJobCheck::Ready);
  EXPECT_EQ(CheckPasteFiles({file, folder}, ask, {folder}), TJobCheck::PasteFileMissing);
  // Once the file is removed, the same check gives SourceMissing, so each call asks the system
  // again rather than reusing an earlier answer.
  std::remove(file.c_str());
  EXPECT_EQ(CheckCutSource(file, ask), TJobCheck::SourceMissing);
}

}  // namespace
}  // namespace tavrin
