// Checksum files written with the pieces and checked on every join: what
// sha256sum and gzip make of them, damaged, missing, doubled and reordered
// pieces named before any target is touched, a set written again, a split
// over two disks, a source named like its own checksum file, and verify.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "platform/TempName.h"
#include "support/Scratch.h"
#include "support/Shell.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::Floppy;
using test::ErrorBox;

using test::FolderEntries;
using test::MakeBytes;
using test::RunQuietIn;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The question about an incomplete set: No is its default.
const std::string SetQuestion = "MessageBox 確認 0x124 ";

class WorkerChecksums : public ::testing::Test {
public:  // the damage table's rows reach the folders
  void SetUp() override {
    std::filesystem::create_directory(Dest);
    WriteFile(Source, Bytes);
  }
  // Splits Source into Dest with checksums; the pieces' paths.
  std::vector<std::string> SplitWithSums(const std::deque<int>& answers = {}) {
    Runs.View.Answers = answers;
    auto worker = Runs.NewSplit(Source, Floppy, Dest);
    worker->FChecksums = true;
    EXPECT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    return Pieces();
  }
  std::vector<std::string> Pieces() const { return {Dest + "/data.000", Dest + "/data.001", Dest + "/data.002"}; }
  // Joins `rows` over an existing target; the worker, ended.
  std::unique_ptr<TPasteThread> Join(const std::vector<std::string>& rows, const std::deque<int>& answers = {}) {
    Runs.View.Log.clear();
    Runs.View.Answers = answers;
    auto worker = Runs.NewJoin(rows, Target);
    EXPECT_TRUE(Runs.Run(*worker));
    return worker;
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  const std::string Target = Scratch / "joined";
  const std::string Bytes = MakeBytes(3000000, 21);
  test::TWorkerRuns<> Runs;
};

TEST_F(WorkerChecksums, SplitWritesFilesThatOtherToolsRead) {
  SplitWithSums();
  EXPECT_THAT(FolderEntries(Dest), ElementsAre("data.000", "data.001", "data.002", "data.crc", "data.sha256"));
  EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
  // The .crc: the original's name, size and the CRC-32 gzip computes.
  ASSERT_EQ(RunQuietIn(Scratch.Path(), "gzip -1 -k data.bin"), 0);
  const std::string gz = ReadFile(Scratch / "data.bin.gz");
  ASSERT_GT(gz.size(), 8u);
  std::uint32_t theirs = 0;
  for (std::size_t i = 4; i-- > 0;) theirs = (theirs << 8) | static_cast<unsigned char>(gz[gz.size() - 8 + i]);
  const TCrcFile crc = ParseCrcFile(ReadFile(Dest + "/data.crc"));
  EXPECT_EQ(crc.Name, "data.bin");
  EXPECT_EQ(crc.Size, 3000000);
  EXPECT_EQ(crc.Crc32, theirs);
}

TEST_F(WorkerChecksums, AStoppedSplitWritesNone) {
  auto worker = Runs.NewSplit(Source, Floppy, Dest);
  worker->FChecksums = true;
  Runs.View.OnMessageText = "data.001 を保存しています。";
  Runs.View.OnMessage = [&] { worker->Terminate(); };
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(FolderEntries(Dest), ElementsAre("data.000"));
}

TEST_F(WorkerChecksums, ACheckedJoinSaysWhatItChecked) {
  const auto pieces = SplitWithSums();
  auto worker = Join(pieces);
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_EQ(worker->FCheckedLine, "SHA-256 で 3 個の分割したファイルを確認しました。");
  EXPECT_TRUE(ReadFile(Target) == Bytes);
  // With only the .crc, the whole is checked.
  std::filesystem::remove(Dest + "/data.sha256");
  std::filesystem::remove(Target);
  worker = Join(pieces);
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_EQ(worker->FCheckedLine, Crc32CheckedLine());
  EXPECT_TRUE(ReadFile(Target) == Bytes);
}

// Every damaged piece is named in one box and the old target keeps its bytes.
TEST_F(WorkerChecksums, DamagedPiecesAreNamedAndNotJoined) {
  const auto flip = [](const std::string& path, std::size_t at) {
    std::string bytes = ReadFile(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
  };
  struct TRow {
    const char* Label;
    std::function<void(WorkerChecksums&)> Damage;
    std::vector<std::string> Damaged;
  };
  const TRow rows[] = {
      {"one byte flipped in the middle piece", [&](WorkerChecksums& t) { flip(t.Dest + "/data.001", 1000); },
       {"data.001"}},
      {"the first and the last piece", [&](WorkerChecksums& t) {
         flip(t.Dest + "/data.000", 0);
         flip(t.Dest + "/data.002", 84671);
       }, {"data.000", "data.002"}},
      {"the last piece cut short",
       [](WorkerChecksums& t) { std::filesystem::resize_file(t.Dest + "/data.002", 80000); }, {"data.002"}},
      {"a checksum file from another split", [](WorkerChecksums& t) {
         const std::string other = t.Scratch / "other";
         std::filesystem::create_directory(other);
         WriteFile(other + "/data.bin", MakeBytes(3000000, 99));
         test::TWorkerRuns<> runs;
         auto split = runs.NewSplit(other + "/data.bin", Floppy, other);
         split->FChecksums = true;
         ASSERT_TRUE(runs.Run(*split));
         std::filesystem::copy_file(other + "/data.sha256", t.Dest + "/data.sha256",
                                    std::filesystem::copy_options::overwrite_existing);
       }, {"data.000", "data.001", "data.002"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    const auto pieces = SplitWithSums();
    row.Damage(*this);
    WriteFile(Target, "old target");
    auto worker = Join(pieces);
    EXPECT_FALSE(worker->FSucceeded);
    EXPECT_THAT(Runs.View.Log, Contains(ErrorBox(DamageReportText(row.Damaged, {}))));
    EXPECT_EQ(ReadFile(Target), "old target");
    for (const std::string& name : FolderEntries(Scratch.Path())) EXPECT_FALSE(os::IsTemporaryName(name)) << name;
  }
}

// A list that is not the whole set in its order is named in one question;
// No (the default) joins nothing.
TEST_F(WorkerChecksums, AnIncompleteSetIsAskedAbout) {
  const auto p = SplitWithSums();
  struct TRow {
    const char* Label;
    std::vector<std::string> Rows;
    const char* Named;
  };
  const TRow rows[] = {
      {"a missing piece", {p[0], p[1]}, "data.002"},
      {"a row twice", {p[0], p[0], p[1], p[2]}, "data.000"},
      {"rows out of order", {p[1], p[0], p[2]}, "data.001"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    WriteFile(Target, "old target");
    auto worker = Join(row.Rows, {IDNO});
    EXPECT_FALSE(worker->FSucceeded);
    ASSERT_FALSE(Runs.View.Log.empty());
    const auto question = std::find_if(Runs.View.Log.begin(), Runs.View.Log.end(),
                                       [](const std::string& entry) { return entry.rfind(SetQuestion, 0) == 0; });
    ASSERT_NE(question, Runs.View.Log.end());
    EXPECT_THAT(*question, HasSubstr(row.Named));
    EXPECT_THAT(*question, HasSubstr("このまま結合しますか。"));
    EXPECT_EQ(ReadFile(Target), "old target");
  }
  // Yes joins what the list has, without the checked line: the end box
  // says the file is not the whole set.
  auto worker = Join({p[0], p[1]}, {IDYES});
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_EQ(worker->FCheckedLine, NotWholeSetLine());
  EXPECT_TRUE(ReadFile(Target) == Bytes.substr(0, 2 * Floppy));
}

// A second split into the same folder: the old checksum files go before the
// first piece is written over, and the new ones need no question.
TEST_F(WorkerChecksums, ASetWrittenAgainGetsNewChecksumFiles) {
  SplitWithSums();
  const std::string second = MakeBytes(3000000, 22);
  WriteFile(Source, second);
  Runs.View.Log.clear();
  SplitWithSums({IDYES, IDYES, IDYES});
  EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
  EXPECT_THAT(Runs.View.Answers, IsEmpty());
  // Checksum files without their pieces: asked like a piece.
  for (const std::string& piece : Pieces()) std::filesystem::remove(piece);
  Runs.View.Log.clear();
  SplitWithSums({IDYES, IDNO});
  EXPECT_THAT(Runs.View.Answers, IsEmpty());
  EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
}

// Over two removable disks (the disk change scripted): the checksum files go
// on the last disk, after the last piece.
TEST_F(WorkerChecksums, ASplitOverTwoDisksEndsWithTheChecksumFiles) {
  struct TTwoDisks : os::TSystem {
    mutable int Asked = 0;
    os::TFreeSpace FreeSpace(const std::string&) const override {
      return {++Asked == 2 ? 0 : std::int64_t{1} << 40, {}};  // the second piece finds the first disk full
    }
    bool IsRemovable(const std::string&) const override { return true; }
  } disks;
  Runs.View.Answers = {IDOK};
  auto worker = Runs.NewSplit(Source, Floppy, Dest);
  worker->FChecksums = true;
  worker->FRemovable = true;
  worker->FSystem = &disks;
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_THAT(Runs.View.Answers, IsEmpty());
  EXPECT_EQ(Runs.View.Log.back(), "SetMessage data.002 を保存しています。");
  EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
  EXPECT_THAT(worker->FOutcome.ChecksumFiles, ElementsAre(Dest + "/data.sha256", Dest + "/data.crc"));
}

// A source called like its own checksum file stays; a box says why.
TEST_F(WorkerChecksums, ASourceNamedLikeItsChecksumFileIsNeverWrittenOver) {
  const std::string source = Dest + "/data.crc";
  WriteFile(source, Bytes);
  auto worker = Runs.NewSplit(source, Floppy, Dest);
  worker->FChecksums = true;
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_TRUE(ReadFile(source) == Bytes);
  EXPECT_THAT(Runs.View.Log, Contains(ErrorBox("チェックサムファイル「" + source +
                                               "」は分割するファイルと同じ名前のため、作成しませんでした。"
                                               "元のファイルはそのまま残っています。")));
  EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
}

TEST_F(WorkerChecksums, VerifyNamesEachDamagedAndMissingPiece) {
  const auto p = SplitWithSums();
  std::filesystem::resize_file(p[1], 10);
  std::filesystem::remove(p[2]);
  TVerifyThread verify(Runs.Window);
  verify.FreeOnTerminate = false;
  verify.FFiles = {p[0], p[1]};
  verify.FDialog = &Runs.View;
  ASSERT_TRUE(Runs.Run(verify));
  ASSERT_EQ(verify.FPieces.size(), 3u);
  EXPECT_EQ(verify.FPieces[0].State, TVerifyThread::TState::Intact);
  EXPECT_EQ(verify.FPieces[1].State, TVerifyThread::TState::Damaged);
  EXPECT_EQ(verify.FPieces[2].State, TVerifyThread::TState::Missing);
  EXPECT_EQ(verify.FReport, DamageReportText({"data.001"}, {"data.002"}));
  // The command-line tool says the same, and its join refuses the set.
  const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
  EXPECT_EQ(RunQuietIn(Dest, bench + " verify data.000 data.001"), 1);
  EXPECT_EQ(RunQuietIn(Scratch.Path(), bench + " join joined2 out/data.000 out/data.001"), 1);
  EXPECT_FALSE(std::filesystem::exists(Scratch / "joined2"));
}

}  // namespace
}  // namespace tavrin
