// The whole set and only it, through the workers and tavrin-bench: a join
// of part of a set asks one question that names every left-out piece with
// its state, and Yes joins exactly the list (nothing rebuilt or inserted);
// the recovery set taken is the pieces' own, never another split's; only
// the set's own pieces are written, never through a link; verify's last
// line is what repair does. POSIX only: it runs par2, tavrin-bench and
// setpriv, and makes symlinks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "MyThread.h"
#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "checks/RecoveryAssess.h"
#include "hashing/Hashes.h"
#include "support/Par2Writer.h"
#include "support/Scratch.h"
#include "support/ScriptedView.h"
#include "support/Shell.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int64_t PieceSize = 4096;
const std::string Question = "MessageBox 確認 0x124 ";  // default No
const std::string Error = "MessageBox エラー 0x10 ";

struct TBenchRun {
  int Status = -1;
  std::string Out, Err;
};

class WholeSet : public ::testing::Test {
protected:
  void SetUp() override {
    TAVRIN_REQUIRE_PAR2();
    std::filesystem::create_directory(Dest);
    WriteFile(Source, Bytes);
  }
  std::string P(int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "data.%03d", i);
    return Dest + "/" + name;
  }
  std::string PieceBytes(int i) const {
    return Bytes.substr(static_cast<std::size_t>(i * PieceSize), static_cast<std::size_t>(PieceSize));
  }
  std::vector<std::string> Rows(const std::vector<int>& numbers) const {
    std::vector<std::string> rows;
    for (int i : numbers) rows.push_back(P(i));
    return rows;
  }
  // Tavrin's split of the eight pieces, with checksum files as asked and
  // recovery files for `recovery` pieces.
  void Split(bool checksums, int recovery) {
    auto worker = Runs.NewSplit(Source, PieceSize, Dest);
    worker->FChecksums = checksums;
    if (recovery > 0) worker->FRecovery = {recovery::TRecoveryAmount::TKind::Pieces, recovery};
    ASSERT_TRUE(Runs.Run(*worker));
    ASSERT_TRUE(worker->FSucceeded);
    ASSERT_FALSE(worker->FOutcome.RecoveryMissing());
    Runs.View.Log.clear();
  }
  std::unique_ptr<TPasteThread> Join(const std::vector<std::string>& rows, const std::deque<int>& answers) {
    Runs.View.Log.clear();
    Runs.View.Answers = answers;
    auto worker = Runs.NewJoin(rows, Target);
    EXPECT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(Runs.View.Answers.empty());
    return worker;
  }
  // The text of the first box logged with `head`, or empty.
  std::string Box(const std::string& head) const {
    for (const std::string& entry : Runs.View.Log)
      if (entry.rfind(head, 0) == 0) return entry.substr(head.size());
    return {};
  }
  bool Logged(const std::string& entry) const {
    return std::find(Runs.View.Log.begin(), Runs.View.Log.end(), entry) != Runs.View.Log.end();
  }
  // The console in Japanese, as the window speaks.
  TBenchRun Bench(const std::string& args) const {
    const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
    const std::string out = Scratch / "bench.out", err = Scratch / "bench.err";
    const int status =
        std::system(("cd '" + Dest + "' && env -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 " + bench + " " + args +
                     " >'" + out + "' 2>'" + err + "'")
                        .c_str());
    TBenchRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }
  void Flip(const std::string& path, std::size_t at) const {
    std::string bytes = ReadFile(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
  }
  std::vector<std::string> Entries() const { return test::FolderEntries(Dest); }
  // Another split of other bytes under the same stem, with recovery files
  // for `recovery` pieces: its index and recovery files come beside ours
  // as data.volN+1.par2 from `first` on.
  void AnotherSplitsFiles(unsigned seed, int recovery, int first) const {
    test::TScratch other;
    WriteFile(other / "data.bin", MakeBytes(8 * PieceSize, seed));
    ASSERT_EQ(test::RunQuietIn(other.Path(), test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH) +
                                                  " split --no-checksums --recovery " + std::to_string(recovery) +
                                                  " data.bin " + std::to_string(PieceSize) + " ."),
              0);
    int n = first;
    for (const std::string& name : test::FolderEntries(other.Path()))
      if (name.ends_with(".par2"))
        std::filesystem::copy_file(other / name, Dest + "/data.vol" + std::to_string(n++) + "+1.par2");
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  const std::string Target = Scratch / "joined";
  const std::string Bytes = MakeBytes(8 * PieceSize, 31);  // eight pieces
  test::TWorkerRuns<> Runs;
};

const std::string AllPieces = "data.000 data.001 data.002 data.003 data.004 data.005 data.006 data.007";

// ---- Row 1: the list or the whole set, never a mix ---------------------------------

// Eight pieces with recovery files for two, .003 deleted and .005 damaged.
// The list .000-.002 (what the set command adds up to the gap): one
// question names every left-out piece with its state; Yes joins exactly the
// three, nothing rebuilt (no rebuilding line at all), and the end box says
// the file is not the whole set. The list .000-.002, .005-.007: the listed
// damaged .005 is refused and the target never made.
TEST_F(WholeSet, AJoinOfPartOfASetJoinsExactlyTheList) {
  for (const bool checksums : {true, false}) {
    SCOPED_TRACE(checksums ? "with STEM.sha256" : "recovery files alone");
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    Split(checksums, 2);
    std::filesystem::remove(P(3));
    Flip(P(5), 100);
    const std::vector<std::string> before = Entries();

    auto join = Join(Rows({0, 1, 2}), {IDYES});
    const std::string setFile = checksums ? "data.sha256" : "data.par2";
    EXPECT_EQ(Box(Question), LeftOutQuestion(Dest + "/" + setFile, {{TListProblem::TKind::Missing, "data.003", true},
                                                                     {TListProblem::TKind::NotInList, "data.004"},
                                                                     {TListProblem::TKind::Damaged, "data.005"},
                                                                     {TListProblem::TKind::NotInList, "data.006"},
                                                                     {TListProblem::TKind::NotInList, "data.007"}}));
    EXPECT_TRUE(join->FSucceeded);
    EXPECT_TRUE(ReadFile(Target) == Bytes.substr(0, 3 * PieceSize));
    EXPECT_EQ(join->FCheckedLine, NotWholeSetLine());
    EXPECT_FALSE(Logged(std::string("SetMessage ") + RebuildingText()));
    EXPECT_EQ(Entries(), before);

    std::filesystem::remove(Target);
    join = Join(Rows({0, 1, 2, 5, 6, 7}), {IDYES});
    EXPECT_THAT(Box(Question), HasSubstr("「data.003」が見つかりません（修復用ファイルで復元できます）。"));
    EXPECT_THAT(Box(Question), HasSubstr("「data.004」が一覧にありません。"));
    EXPECT_FALSE(join->FSucceeded);
    EXPECT_EQ(Box(Error), DamageReportText({"data.005"}, {}));
    EXPECT_FALSE(std::filesystem::exists(Target));
    EXPECT_FALSE(Logged(std::string("SetMessage ") + RebuildingText()));
    EXPECT_EQ(Entries(), before);

    // The whole set on disk: no question, .003 and .005 rebuilt into
    // their places, the pieces left as they are.
    join = Join(Rows({0, 1, 2, 4, 5, 6, 7}), {});
    EXPECT_TRUE(join->FSucceeded);
    EXPECT_TRUE(ReadFile(Target) == Bytes);
    EXPECT_THAT(join->FCheckedLine, HasSubstr(RebuiltText({"data.003", "data.005"})));
    EXPECT_EQ(Entries(), before);
  }
}

// No: nothing joined, nothing rebuilt. A list out of order is asked about
// before anything is rebuilt too, and Yes joins it in its own order.
TEST_F(WholeSet, NothingIsRebuiltBeforeTheAnswer) {
  Split(true, 1);
  std::filesystem::remove(P(3));
  auto join = Join(Rows({0, 1, 2}), {IDNO});
  EXPECT_FALSE(join->FSucceeded);
  EXPECT_FALSE(std::filesystem::exists(Target));
  EXPECT_FALSE(Logged(std::string("SetMessage ") + RebuildingText()));

  join = Join(Rows({1, 0, 2, 4, 5, 6, 7}), {IDYES});
  EXPECT_THAT(Box(Question), HasSubstr("「data.003」が見つかりません（修復用ファイルで復元できます）。"));
  EXPECT_THAT(Box(Question), HasSubstr("「data.001」から先の順番がチェックサムファイルと異なります。"));
  EXPECT_TRUE(join->FSucceeded);
  std::string expected;
  for (int i : {1, 0, 2, 4, 5, 6, 7}) expected += PieceBytes(i);
  EXPECT_TRUE(ReadFile(Target) == expected);
  EXPECT_FALSE(Logged(std::string("SetMessage ") + RebuildingText()));
}

// ---- Row 2: the pieces' own recovery set ------------------------------------------

// A second split under the same stem, its recovery files renamed beside the
// first set's (more recovery slices), no .sha256: repair rebuilds from the
// pieces' own set, names the other's files, and the join writes the first
// file; par2cmdline agrees. With the .sha256 there is no conflict either.
TEST_F(WholeSet, AnotherSplitsRecoveryFilesAreNeverUsed) {
  for (const bool checksums : {false, true}) {
    SCOPED_TRACE(checksums ? "with STEM.sha256" : "without");
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    Split(checksums, 1);
    AnotherSplitsFiles(99, 3, 10);
    Flip(P(6), 10);

    TBenchRun run = Bench("verify " + AllPieces);
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Out, HasSubstr("data.006: DAMAGED\n"));
    EXPECT_THAT(run.Out, HasSubstr("\nrepairable\n"));
    run = Bench("join ../joined " + AllPieces);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(ReadFile(Target) == Bytes);
    run = Bench("repair " + AllPieces);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "data.006: REBUILT\n");
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(ReadFile(P(i)) == PieceBytes(i)) << i;
    EXPECT_EQ(test::RunQuietIn(Dest, "par2 verify data.par2"), 0);
  }
}

// The other set's files are named in the end box and in verify's report,
// and ask no question.
TEST_F(WholeSet, AnotherSplitsRecoveryFilesAreNamed) {
  Split(false, 1);
  AnotherSplitsFiles(98, 1, 5);  // data.vol5+1.par2 (its recovery file), data.vol6+1.par2 (its index)
  std::filesystem::remove(P(2));
  auto join = Join(Rows({0, 1, 3, 4, 5, 6, 7}), {});
  EXPECT_TRUE(join->FSucceeded);
  EXPECT_TRUE(ReadFile(Target) == Bytes);
  EXPECT_THAT(join->FCheckedLine,
              HasSubstr("修復用ファイル「data.vol5+1.par2」は別の組の分割したファイルのものなので、使いませんでした。"));
  auto verify = std::make_unique<TVerifyThread>(Runs.Window);
  verify->FreeOnTerminate = false;
  verify->FFiles = Rows({0, 1, 3, 4, 5, 6, 7});
  verify->FDialog = &Runs.View;
  ASSERT_TRUE(Runs.Run(*verify));
  EXPECT_THAT(verify->FReport, HasSubstr("「data.vol6+1.par2」は別の組の分割したファイルのもの"));
  EXPECT_EQ(verify->FRepair, TVerifyThread::TRepair::Repairable);
}

// Two sets of recovery files that match the pieces equally, both in
// volumes: a conflict, named; nothing repaired. With one of them as
// STEM.par2, that one is taken.
TEST_F(WholeSet, TwoSetsThatMatchEquallyAreAConflict) {
  Split(false, 1);
  // par2cmdline's set of the same pieces in slices of 1,024 bytes.
  ASSERT_EQ(test::RunQuietIn(Dest, "par2 create -q -s1024 -c2 -n1 other.par2 " + AllPieces), 0);
  std::filesystem::rename(Dest + "/other.vol0+2.par2", Dest + "/data.vol30+2.par2");
  std::filesystem::remove(Dest + "/other.par2");
  Flip(P(1), 5);
  const std::string damaged = ReadFile(P(1));
  TBenchRun run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 0) << "the index decides: " << run.Err;
  EXPECT_TRUE(ReadFile(P(1)) == PieceBytes(1));

  Flip(P(1), 5);
  std::filesystem::rename(Dest + "/data.par2", Scratch / "data.par2");
  run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("同じ分割したファイルに合う別の組の修復用ファイルと区別できません"));
  EXPECT_THAT(run.Err, HasSubstr("data.vol30+2.par2"));
  EXPECT_THAT(run.Err, HasSubstr("data.vol0+1.par2"));
  EXPECT_TRUE(ReadFile(P(1)) == damaged);
  // The recovery files were the only checksum source: nothing to check by.
  run = Bench("verify " + AllPieces);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("区別できません"));
  EXPECT_EQ(run.Out, "");
}

// ---- Row 3: only the set's own pieces, never through a link --------------------------

// A damaged piece that is a symbolic link to a file outside the folder: the
// link is named and left alone, the file it names keeps its bytes; verify
// says so first.
TEST_F(WholeSet, RepairNeverWritesThroughASymlink) {
  Split(true, 2);
  const std::string outside = Scratch / "outside";
  std::string bytes = PieceBytes(2);
  bytes[7] = 'x';
  WriteFile(outside, bytes);
  std::filesystem::remove(P(2));
  std::filesystem::create_symlink(outside, P(2));
  TBenchRun run = Bench("verify " + AllPieces);
  EXPECT_THAT(run.Out, HasSubstr("data.002: DAMAGED\n"));
  EXPECT_THAT(run.Out, HasSubstr("\nnot repairable: data.002 is a symbolic link\n"));
  run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr("「data.002」はシンボリックリンクのため、修復できません"));
  EXPECT_TRUE(ReadFile(outside) == bytes);
  EXPECT_TRUE(std::filesystem::is_symlink(P(2)));
}

// A damaged piece with a second hard link: a new file takes the piece's
// name, and the other name keeps its bytes.
TEST_F(WholeSet, RepairReplacesAHardLinkedPieceByANewFile) {
  Split(true, 1);
  const std::string other = Scratch / "other-name";
  Flip(P(4), 1);
  const std::string damaged = ReadFile(P(4));
  std::filesystem::create_hard_link(P(4), other);
  const TBenchRun run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(P(4)) == PieceBytes(4));
  EXPECT_TRUE(ReadFile(other) == damaged);
  EXPECT_EQ(std::filesystem::hard_link_count(P(4)), 1u);
}

// A crafted STEM.par2 that names the set's checksum file, another set's
// piece, a recovery file of the set, or a piece with a zero byte in its
// name, or one piece twice: nothing is written, no file outside the set
// is made, and the genuine piece keeps its bytes; verify says as much.
TEST_F(WholeSet, ACraftedIndexWritesNothing) {
  Split(true, 1);
  std::filesystem::remove(Dest + "/data.vol0+1.par2");
  WriteFile(Dest + "/t.000", "another set's piece");
  const std::string sha256 = ReadFile(Dest + "/data.sha256");
  const struct {
    const char* Label;
    std::vector<test::TPar2Member> Extra;
  } cases[] = {
      {"the checksum file", {{"data.sha256", "forged"}}},
      {"another set's piece", {{"t.000", "forged"}}},
      {"a recovery file", {{"data.vol0+1.par2", "forged"}}},
      {"a path", {{"../evil", "forged"}}},
      {"a zero byte in a name", {{std::string("data.001\0evil", 13), "forged"}}},
      {"one name twice", {{"data.001", "forged bytes of data.001"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::vector<test::TPar2Member> members;
    for (int i = 0; i < 8; ++i) members.push_back({"data.00" + std::to_string(i), PieceBytes(i)});
    members.insert(members.end(), c.Extra.begin(), c.Extra.end());
    const test::TPar2Writer writer(members, PieceSize);
    WriteFile(Dest + "/data.par2", writer.Critical());
    std::string recovery = writer.Critical();
    for (std::uint32_t e = 0; e < 3; ++e) recovery += writer.Recovery(e);
    WriteFile(Dest + "/data.vol0+3.par2", recovery);
    std::filesystem::remove(P(1));
    const std::vector<std::string> before = Entries();

    TBenchRun run = Bench("verify " + AllPieces);
    EXPECT_THAT(run.Out, HasSubstr("data.001: MISSING\n"));
    EXPECT_THAT(run.Out, HasSubstr("\nnot repairable: the recovery files can't be used\n"));
    run = Bench("repair " + AllPieces);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "not repairable: the recovery files can't be used\n");
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(ReadFile(Dest + "/data.sha256") == sha256);
    EXPECT_EQ(ReadFile(Dest + "/t.000"), "another set's piece");
    EXPECT_FALSE(std::filesystem::exists(Scratch / "evil"));
    WriteFile(P(1), PieceBytes(1));
  }
}

// ---- Row 7: verify's last line is what repair does ------------------------------------

// A stale index against the .sha256: verify says the repair is refused,
// as the repair does.
TEST_F(WholeSet, VerifySaysWhatRepairDoes) {
  Split(true, 1);
  Flip(P(2), 10);
  ASSERT_EQ(test::RunIn(Dest, "sha256sum data.0* > data.sha256"), 0);  // the .sha256 follows the change
  std::filesystem::remove(P(4));
  const TBenchRun verify = Bench("verify " + AllPieces);
  EXPECT_EQ(verify.Status, 1);
  EXPECT_THAT(verify.Out, HasSubstr("data.004: MISSING\n"));
  EXPECT_THAT(verify.Out, HasSubstr("\nnot repairable: the recovery files and the .sha256 disagree on data.002\n"));
  const TBenchRun repair = Bench("repair " + AllPieces);
  EXPECT_EQ(repair.Status, 1);
  EXPECT_THAT(repair.Out, HasSubstr("not repairable: the recovery files and the .sha256 disagree on data.002\n"));
  EXPECT_FALSE(std::filesystem::exists(P(4)));
}

// ---- Plausible errors ---------------------------------------------------------------

// A piece longer than its description, its slices all whole, beside
// recovery files alone: DAMAGED; the join rebuilds it (from its own whole
// slices) and never copies the extra bytes; repair cuts it back.
TEST_F(WholeSet, APieceWithBytesAppendedIsDamaged) {
  Split(false, 1);
  WriteFile(P(3), PieceBytes(3) + "appended");
  TBenchRun run = Bench("verify " + AllPieces);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr("data.003: DAMAGED\n"));
  run = Bench("join ../joined " + AllPieces);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(Target) == Bytes);
  run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "data.003: REBUILT\n");
  EXPECT_TRUE(ReadFile(P(3)) == PieceBytes(3));
}

// A dangling symbolic link named STEM.sha256 is a checksum file that can't
// be used, never none: the join names it and asks; verify can't check.
TEST_F(WholeSet, ADanglingChecksumLinkIsNamed) {
  Split(false, 0);  // no checksum file, no recovery files
  std::filesystem::create_symlink(Scratch / "gone", Dest + "/data.sha256");
  auto join = Join(Rows({0, 1, 2, 3, 4, 5, 6, 7}), {IDNO});
  EXPECT_THAT(Box(Question), HasSubstr("チェックサムファイル「data.sha256」を使えません"));
  EXPECT_THAT(Box(Question), HasSubstr("確認せずに結合しますか。"));
  EXPECT_FALSE(join->FSucceeded);
  const TBenchRun run = Bench("verify " + AllPieces);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("「data.sha256」を使えません"));
  EXPECT_THAT(run.Err, HasSubstr("検証できません。"));
}

// A missing piece whose .sha256 line disagrees with the recovery data: the
// rebuilt piece is refused with the mismatch text, and nothing is written.
TEST_F(WholeSet, ARebuiltPieceMustMatchItsSha256Line) {
  Split(true, 1);
  std::string sha256 = ReadFile(Dest + "/data.sha256");
  const std::size_t line = sha256.find("  data.005");
  sha256[line - 1] = sha256[line - 1] == '0' ? '1' : '0';
  WriteFile(Dest + "/data.sha256", sha256);
  std::filesystem::remove(P(5));
  const std::vector<std::string> before = Entries();
  const TBenchRun run = Bench("repair " + AllPieces);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr(RebuildMismatchText("data.005")));
  EXPECT_EQ(Entries(), before);
}

// Part of a set of 300 pieces with long names: its .sha256 (over 64 KiB)
// is read to the set's length on disk, not to the list's.
TEST_F(WholeSet, TheSha256OfALongSetIsReadForPartOfIt) {
  const std::string stem(200, 'n');
  std::string sums;
  std::vector<std::string> rows;
  for (int i = 0; i < 300; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, ".%03d", i);
    const std::string name = stem + number, bytes = MakeBytes(16, static_cast<unsigned>(i));
    WriteFile(Dest + "/" + name, bytes);
    sums += Sha256Line(Sha256Of(bytes), name);
    if (i < 3) rows.push_back(Dest + "/" + name);
  }
  ASSERT_GT(sums.size(), std::size_t{64} << 10);
  WriteFile(Dest + "/" + stem + ".sha256", sums);
  const TLoadedChecksums loaded = LoadChecksums(rows, os::RealSystem());
  EXPECT_EQ(loaded.Source.Kind, TChecksumSource::TKind::Sha256);
  EXPECT_EQ(loaded.Sha256.Entries.size(), 300u);
  const TBenchRun run = Bench("verify " + stem + ".000 " + stem + ".001");
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr(stem + ".002: NOT IN LIST\n"));
}

// Enough recovery slices in number that can't solve (exponents 0 and
// 21845 for input slices 0 and 2): one more needed, said by verify and
// repair alike.
TEST_F(WholeSet, ASingularChoiceSaysOneMore) {
  std::vector<test::TPar2Member> members;
  for (int i = 0; i < 3; ++i) {
    members.push_back({"s.00" + std::to_string(i), MakeBytes(100, 70 + static_cast<unsigned>(i))});
    WriteFile(Dest + "/" + members.back().Name, members.back().Bytes);
  }
  const test::TPar2Writer writer(members, 100);
  WriteFile(Dest + "/s.par2", writer.Critical());
  WriteFile(Dest + "/s.vol0+2.par2", writer.Critical() + writer.Recovery(0) + writer.Recovery(21845));
  std::filesystem::remove(Dest + "/" + writer.Files()[0].Name);
  std::filesystem::remove(Dest + "/" + writer.Files()[2].Name);
  const std::string present = writer.Files()[1].Name;
  TBenchRun run = Bench("verify " + present);
  EXPECT_THAT(run.Out, HasSubstr("\nnot repairable: 1 more recovery slice needed\n"));
  run = Bench("repair " + present);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr("not repairable: 1 more recovery slice needed\n"));
}

// ---- Row 4: costs ------------------------------------------------------------------------

// par2cmdline's set with slices far larger than its pieces (1 MiB over
// pieces of 3,000 bytes) keeps working: the pieces are checked by their own
// MD5, and a recovery slice of that size rebuilds a lost one.
TEST_F(WholeSet, LargeSlicesOfPar2cmdlineStillWork) {
  std::vector<std::string> bytes;
  for (int i = 0; i < 3; ++i) {
    bytes.push_back(MakeBytes(3000, 90 + static_cast<unsigned>(i)));
    WriteFile(Dest + "/big.00" + std::to_string(i), bytes.back());
  }
  ASSERT_EQ(test::RunQuietIn(Dest, "par2 create -s1048576 -c1 big.par2 big.000 big.001 big.002"), 0);
  TBenchRun run = Bench("verify big.000 big.001 big.002");
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  std::filesystem::remove(Dest + "/big.001");
  run = Bench("join ../joined big.000 big.002");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(Target) == bytes[0] + bytes[1] + bytes[2]);
  run = Bench("repair big.000 big.002");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(Dest + "/big.001") == bytes[1]);
  EXPECT_EQ(test::RunQuietIn(Dest, "par2 verify big.par2"), 0);
}

// More lost slices than verify solves at once: it answers from the counts
// and says so; repair solves them and rebuilds the piece.
TEST_F(WholeSet, VerifyJudgesManyLostSlicesByCount) {
  const std::size_t lost = 600;
  std::vector<test::TPar2Member> members;
  for (int i = 0; i < 2; ++i) {
    members.push_back({"s.00" + std::to_string(i), MakeBytes(static_cast<std::int64_t>(lost * 4), 80 + static_cast<unsigned>(i))});
    WriteFile(Dest + "/" + members.back().Name, members.back().Bytes);
  }
  const test::TPar2Writer writer(members, 4);
  std::string volume = writer.Critical();
  for (std::uint32_t e = 0; e < lost; ++e) volume += writer.Recovery(e);
  WriteFile(Dest + "/s.par2", writer.Critical());
  WriteFile(Dest + "/s.vol0+600.par2", volume);
  std::filesystem::remove(Dest + "/s.001");
  TBenchRun run = Bench("verify s.000");
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr("\nrepairable by count (600 lost slices, solved when repairing)\n"));
  run = Bench("repair s.000");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(Dest + "/s.001") == members[1].Bytes);
}

}  // namespace
}  // namespace tavrin
