// The set command across a gap that the recovery files can fill, and the
// join of the list it makes: the missing pieces are rows of their own, and
// the join rebuilds them into the target at their places, writing nothing
// into the set's folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MyThread.h"
#include "join/SetAcrossGap.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAreArray;

constexpr std::int64_t PieceSize = 4096;

class SetAcrossGapTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(Dest);
    WriteFile(Source, Bytes);
  }
  std::string P(int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "data.%03d", i);
    return Dest + "/" + name;
  }
  std::vector<std::string> Rows(const std::vector<int>& numbers) const {
    std::vector<std::string> rows;
    for (int i : numbers) rows.push_back(P(i));
    return rows;
  }
  // A fresh split of the eight pieces, with recovery files for `recovery`
  // pieces (none: no recovery files), then the pieces `lost` deleted.
  void SplitAndLose(bool checksums, int recovery, const std::vector<int>& lost) {
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    auto worker = Runs.NewSplit(Source, PieceSize, Dest);
    worker->FChecksums = checksums;
    if (recovery > 0) worker->FRecovery = {recovery::TRecoveryAmount::TKind::Pieces, recovery};
    ASSERT_TRUE(Runs.Run(*worker));
    ASSERT_TRUE(worker->FSucceeded);
    for (int i : lost) std::filesystem::remove(P(i));
    Runs.View.Log.clear();
  }
  static bool Exists(const std::string& path) { return std::filesystem::is_regular_file(path); }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  const std::string Target = Scratch / "joined";
  const std::string Bytes = MakeBytes(8 * PieceSize, 57);  // eight pieces
  test::TWorkerRuns<> Runs;
};

// Decided by count from the packets: every piece the recovery files name,
// the missing ones included, when their slices are no more than the
// recovery slices; nothing otherwise, and the gap rule stands.
TEST_F(SetAcrossGapTest, AddsTheMissingPiecesTheRecoveryFilesCanRebuild) {
  struct TCase {
    const char* Name;
    int Recovery;
    std::vector<int> Lost;
    int Chosen;
    std::vector<int> Listed;
    std::optional<std::vector<int>> Add;  // nothing: the gap rule
    std::vector<int> Missing;
  } cases[] = {
      {"two lost, two pieces' worth", 2, {3, 4}, 0, {}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, {3, 4}},
      {"the first lost: the set still starts at .000", 2, {0}, 5, {}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, {0}},
      {"the last lost", 1, {7}, 2, {}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, {7}},
      {"listed rows are not added again", 2, {3}, 0, {0, 1}, std::vector<int>{2, 3, 4, 5, 6, 7}, {3}},
      {"three lost, two pieces' worth", 2, {3, 4, 5}, 0, {}, std::nullopt, {}},
      {"none lost", 2, {}, 0, {}, std::nullopt, {}},
      {"no recovery files", 0, {3}, 0, {}, std::nullopt, {}},
  };
  for (const bool checksums : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (checksums ? ", with STEM.sha256" : ", recovery files alone"));
      SplitAndLose(checksums, c.Recovery, c.Lost);
      std::vector<std::string> named;
      if (checksums)
        for (int i = 0; i < 8; ++i) named.push_back(std::filesystem::path(P(i)).filename().string());
      const auto set = SetAcrossGap(P(c.Chosen), Rows(c.Listed), named, Exists);
      ASSERT_EQ(set.has_value(), c.Add.has_value());
      if (!set) continue;
      EXPECT_THAT(set->Add, ElementsAreArray(Rows(*c.Add)));
      EXPECT_THAT(set->Missing, ElementsAreArray(Rows(c.Missing)));
      for (int i : c.Missing) EXPECT_EQ(set->MissingLength.at(P(i)), PieceSize);
    }
  }
}

// A .sha256 that names a missing piece the recovery files don't describe:
// the gap can't be filled, whatever the count.
TEST_F(SetAcrossGapTest, AMissingPieceOnlyTheChecksumFileNamesKeepsTheGapRule) {
  SplitAndLose(true, 2, {3});
  std::vector<std::string> named;
  for (int i = 0; i < 9; ++i) named.push_back(std::filesystem::path(P(i)).filename().string());
  EXPECT_FALSE(SetAcrossGap(P(0), {}, named, Exists).has_value());
  named.pop_back();
  EXPECT_TRUE(SetAcrossGap(P(0), {}, named, Exists).has_value());
}

TEST(SetAcrossGapNote, SaysWhatWasAddedAndThatTheJoinRebuildsTheRest) {
  TSetAcrossGap set;
  set.Add = {"/d/v.000", "/d/v.001", "/d/v.002", "/d/v.003"};
  set.Missing = {"/d/v.001", "/d/v.002"};
  EXPECT_EQ(SetAcrossGapNote(set),
            "連番ファイルのうち、次の分割したファイルが見つかりません。\r\n"
            "「v.001」\r\n"
            "「v.002」\r\n"
            "「v.000」～「v.003」の 4 個を一覧に追加しました（見つからない 2 個を含みます）。\r\n"
            "見つからない分割したファイルは、結合するときに修復用ファイルで復元します。");
  // The missing rows were listed already: the note says so by its count.
  set.Add = {"/d/v.003"};
  EXPECT_EQ(SetAcrossGapNote(set),
            "連番ファイルのうち、次の分割したファイルが見つかりません。\r\n"
            "「v.001」\r\n"
            "「v.002」\r\n"
            "「v.003」を一覧に追加しました。\r\n"
            "見つからない分割したファイルは、結合するときに修復用ファイルで復元します。");
}

// The list the set command makes, rows of missing pieces included: the
// join asks nothing, rebuilds them into the target at their places, and
// writes nothing into the set's folder.
TEST_F(SetAcrossGapTest, TheJoinRebuildsListedMissingPiecesIntoTheTarget) {
  for (const bool checksums : {true, false}) {
    SCOPED_TRACE(checksums ? "with STEM.sha256" : "recovery files alone");
    SplitAndLose(checksums, 2, {3, 4});
    std::filesystem::remove(Target);
    const std::vector<std::string> before = test::FolderEntries(Dest);
    auto worker = Runs.NewJoin(Rows({0, 1, 2, 3, 4, 5, 6, 7}), Target);
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    EXPECT_EQ(ReadFile(Target), Bytes);
    EXPECT_THAT(worker->RebuiltPieces(), ElementsAreArray({"data.003", "data.004"}));
    for (const std::string& entry : Runs.View.Log) EXPECT_EQ(entry.find("MessageBox"), std::string::npos) << entry;
    EXPECT_EQ(test::FolderEntries(Dest), before);
  }
}

// Beyond what the recovery files can rebuild, the listed missing rows are
// refused with the count still needed (no question: the list is the whole
// set) and marked; the target is never made.
TEST_F(SetAcrossGapTest, TooManyListedMissingPiecesAreRefusedAndMarked) {
  SplitAndLose(false, 1, {3, 4});
  auto worker = Runs.NewJoin(Rows({0, 1, 2, 3, 4, 5, 6, 7}), Target);
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_FALSE(std::filesystem::exists(Target));
  std::vector<std::string> boxes;
  for (const std::string& entry : Runs.View.Log)
    if (entry.rfind("MessageBox", 0) == 0) boxes.push_back(entry);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front().rfind("MessageBox エラー 0x10 ", 0), 0u) << boxes.front();
  std::set<std::string> marked;
  for (const TMarkedRow& row : worker->FMarkedRows)
    if (row.Mark == TRowMark::Missing) marked.insert(row.Path);
  EXPECT_EQ(marked, (std::set<std::string>{P(3), P(4)}));
}

}  // namespace
}  // namespace tavrin
