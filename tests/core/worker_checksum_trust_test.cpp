// A check that tells the truth: a checksum file that can't be used is named,
// never taken for none; a report says what was checked and only that; names
// read from a checksum file never leave its folder; one folder is one set
// however it is spelled; old checksum files stay true across a re-split.
// Through the workers and through tavrin-bench, as a user meets them:
// unreadable files as an ordinary user (setpriv when the tests run as root),
// a real file beside the set's folder, a symlinked folder, a killed split.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "split/SplitEndText.h"
#include "hashing/HashedCopy.h"
#include "hashing/Hashes.h"
#include "platform/SmallFiles.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "support/Scratch.h"
#include "support/Shell.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::ErrorBox;
using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::int64_t PieceSize = 100000;
const std::string Question = "MessageBox 確認 0x124 ";  // default No

struct TBenchRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

bool IsRoot() { return ::geteuid() == 0; }

// Whether tavrin-bench can be run as an ordinary user in `folder`: directly
// when the tests already run as one, through setpriv as root (the folders on
// the way must let the user in).
bool CanRunAsUser(const std::string& folder) {
  return !IsRoot() || std::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups test -w '" + folder +
                                   "' >/dev/null 2>&1").c_str()) == 0;
}

class CheckTruth : public ::testing::Test {
protected:
  void SetUp() override {
    // Readable and writable for the ordinary user of the setpriv runs.
    ::chmod(Scratch.Path().c_str(), 0777);
    std::filesystem::create_directory(Dest);
    ::chmod(Dest.c_str(), 0777);
    WriteFile(Source, Bytes);
    Split(true);
  }

  // Splits Source into Dest; the worker, ended.
  std::unique_ptr<TCutThread> Split(bool checksums, const std::deque<int>& answers = {}) {
    Runs.View.Log.clear();
    Runs.View.Answers = answers;
    auto worker = Runs.NewSplit(Source, PieceSize, Dest);
    worker->FChecksums = checksums;
    EXPECT_TRUE(Runs.Run(*worker));
    return worker;
  }
  std::string P(int n) const { return Dest + "/data.00" + std::to_string(n); }
  std::vector<std::string> Pieces() const { return {P(0), P(1), P(2), P(3)}; }
  std::string Sha256() const { return Dest + "/data.sha256"; }
  std::string Crc() const { return Dest + "/data.crc"; }

  std::unique_ptr<TPasteThread> Join(const std::vector<std::string>& rows, const std::deque<int>& answers = {}) {
    Runs.View.Log.clear();
    Runs.View.Answers = answers;
    auto worker = Runs.NewJoin(rows, Target);
    EXPECT_TRUE(Runs.Run(*worker));
    EXPECT_THAT(Runs.View.Answers, IsEmpty());
    return worker;
  }
  std::unique_ptr<TVerifyThread> Verify(const std::vector<std::string>& rows) {
    auto worker = std::make_unique<TVerifyThread>(Runs.Window);
    worker->FreeOnTerminate = false;
    worker->FFiles = rows;
    worker->FDialog = &Runs.View;
    EXPECT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    return worker;
  }
  // tavrin-bench ARGS in the scratch folder; as the ordinary user nobody when
  // `asUser` (the caller checks CanRunAsUser).
  TBenchRun Bench(const std::string& args, bool asUser = false) const {
    const std::string bench = test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH);
    const std::string out = Scratch / "bench.out", err = Scratch / "bench.err";
    const std::string user = asUser && IsRoot() ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    const int status = std::system(("cd '" + Scratch.Path() + "' && " + user + test::InJapanese(bench) + " " + args + " >'" + out +
                                    "' 2>'" + err + "'").c_str());
    TBenchRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }
  static void Flip(const std::string& path, std::size_t at) {
    std::string bytes = ReadFile(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
  }
  // The question the join asked, or empty.
  std::string AskedQuestion() const {
    for (const std::string& entry : Runs.View.Log)
      if (entry.rfind(Question, 0) == 0) return entry.substr(Question.size());
    return {};
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  const std::string Target = Scratch / "joined";
  const std::string Bytes = MakeBytes(4 * PieceSize, 5);
  test::TWorkerRuns<> Runs;
};

const std::string Pieces4 = "out/data.000 out/data.001 out/data.002 out/data.003";

// ---- A report says what was checked, and only that ------------------------------

TEST_F(CheckTruth, AChecksumFileWithoutAUsableLineIsNeverIntact) {
  std::filesystem::remove(Crc());
  struct TRow {
    const char* Label;
    std::string Text;
  };
  const TRow rows[] = {
      {"random bytes", MakeBytes(5000, 7)},
      {"empty", ""},
      {"hashes of the wrong length", std::string(63, 'a') + "  data.000\n" + std::string(65, 'b') + "  data.001\n"},
  };
  const std::string unusable = "チェックサムファイル「data.sha256」を使えません（読み取れる行がありません）。";
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    WriteFile(Sha256(), row.Text);
    const TBenchRun run = Bench("verify " + Pieces4);
    EXPECT_EQ(run.Status, 2);
    EXPECT_THAT(run.Err, HasSubstr(unusable));
    auto verify = Verify(Pieces());
    EXPECT_FALSE(verify->FHasChecksumFile);
    EXPECT_FALSE(verify->FAllIntact);
    EXPECT_EQ(verify->FReport, unusable + "\r\n検証できません。");
    // The join asks, No by default, and joins nothing.
    auto join = Join(Pieces(), {IDNO});
    EXPECT_EQ(AskedQuestion(), unusable + "\r\n確認せずに結合しますか。");
    EXPECT_FALSE(join->FSucceeded);
    EXPECT_FALSE(std::filesystem::exists(Target));
  }
}

// Without a checksum file the recovery files are the set's checksum source:
// when none of them can be used they are named and asked about as a checksum
// file is, never passed over for an unchecked join.
TEST_F(CheckTruth, RecoveryFilesThatCantBeUsedAreNamedAndAskedAbout) {
  std::filesystem::remove(Crc());
  std::filesystem::remove(Sha256());
  WriteFile(Dest + "/data.par2", std::string("PAR2\0PKT", 8) + MakeBytes(500, 9));  // a packet cut short
  WriteFile(Dest + "/data.vol0+1.par2", "");
  const std::string unusable =
      "修復用ファイル「data.par2」を使えません（PAR2 の組の情報がそろっていません）。\r\n"
      "修復用ファイル「data.vol0+1.par2」を使えません（PAR2 の組の情報がそろっていません）。";
  auto verify = Verify(Pieces());
  EXPECT_FALSE(verify->FHasChecksumFile);
  EXPECT_EQ(verify->FReport, unusable + "\r\n検証できません。");
  const TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("修復用ファイル「data.par2」を使えません"));

  auto refused = Join(Pieces(), {IDNO});
  EXPECT_EQ(AskedQuestion(), unusable + "\r\n確認せずに結合しますか。");
  EXPECT_FALSE(refused->FSucceeded);
  EXPECT_FALSE(std::filesystem::exists(Target));
  auto joined = Join(Pieces(), {IDYES});  // Yes joins unchecked
  EXPECT_TRUE(joined->FSucceeded);
  EXPECT_EQ(ReadFile(Target), Bytes);
}

TEST_F(CheckTruth, VerifyNamesGivenPiecesTheFileLacksAndPiecesTheListLacks) {
  const std::string full = ReadFile(Sha256());
  // A file of two lines, the fourth piece damaged.
  WriteFile(Sha256(), full.substr(0, full.find('\n', full.find('\n') + 1) + 1));
  Flip(P(3), 10);
  TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "data.000: OK\ndata.001: OK\ndata.002: NOT LISTED\ndata.003: NOT LISTED\n");
  auto verify = Verify(Pieces());
  EXPECT_FALSE(verify->FAllIntact);
  EXPECT_EQ(verify->FReport, VerifyReportText({}, {}, {{TListProblem::TKind::NotInFile, "data.002"},
                                                       {TListProblem::TKind::NotInFile, "data.003"}}));
  // The join of the same list refuses too: No by default.
  EXPECT_EQ(Bench("join joined " + Pieces4).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(Target));

  // The whole file, a list without .002: not "all intact".
  WriteFile(Sha256(), full);
  Flip(P(3), 10);
  run = Bench("verify out/data.000 out/data.001 out/data.003");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "data.000: OK\ndata.001: OK\ndata.002: NOT IN LIST\ndata.003: OK\n");
  verify = Verify({P(0), P(1), P(3)});
  EXPECT_EQ(verify->FReport, VerifyReportText({}, {}, {{TListProblem::TKind::NotInList, "data.002"}}));
  EXPECT_THAT(verify->FReport, HasSubstr("「data.002」が一覧にありません。"));
  // The whole list: all intact, and only then.
  run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(Verify(Pieces())->FReport, AllIntactText(4));
}

TEST_F(CheckTruth, VerifyWithoutAnyChecksumFileSaysSo) {
  std::filesystem::remove(Sha256());
  std::filesystem::remove(Crc());
  const TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_THAT(run.Err, HasSubstr(NoChecksumFileText()));
  auto verify = Verify(Pieces());
  EXPECT_FALSE(verify->FHasChecksumFile);
  EXPECT_EQ(verify->FReport, NoChecksumFileText());
}

// ---- A checksum file that can't be used is said ------------------------------------

TEST_F(CheckTruth, AnUnreadableSha256LeavesTheCrcAtWork) {
  if (!CanRunAsUser(Dest)) GTEST_SKIP() << "setpriv can't run tavrin-bench as user nobody in " << Dest;
  ::chmod(Sha256().c_str(), 0);
  Flip(P(1), 5);
  TBenchRun run = Bench("join joined " + Pieces4, true);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr(CrcMismatchText("data.crc")));
  EXPECT_FALSE(std::filesystem::exists(Target));
  run = Bench("verify " + Pieces4, true);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "data.crc: DAMAGED\n");
  EXPECT_THAT(run.Err, HasSubstr("チェックサムファイル「data.sha256」を使えません（"));
  // Without the .crc, nothing can check: a question (No) and no join.
  std::filesystem::remove(Crc());
  run = Bench("join joined " + Pieces4, true);
  EXPECT_EQ(run.Status, 1);
  // The answer taken, in the words of the user's locale.
  EXPECT_THAT(run.Err, ::testing::AnyOf(HasSubstr("確認せずに結合しますか。 -> no"), HasSubstr("確認せずに結合しますか。 -> いいえ")));
  EXPECT_FALSE(std::filesystem::exists(Target));
  run = Bench("verify " + Pieces4, true);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("チェックサムファイル「data.sha256」を使えません（"));
}

TEST_F(CheckTruth, TheCrcUsedInPlaceOfASha256IsSaid) {
  // A folder under the .sha256's name: no regular file, also for root.
  std::filesystem::remove(Sha256());
  std::filesystem::create_directory(Sha256());
  auto join = Join(Pieces());
  EXPECT_TRUE(join->FSucceeded);
  EXPECT_EQ(join->FCheckedLine, Crc32CheckedLine() + "\r\nチェックサムファイル「data.sha256」を使えません（フォルダです）。");
  EXPECT_TRUE(ReadFile(Target) == Bytes);
  auto verify = Verify(Pieces());
  EXPECT_TRUE(verify->FAllIntact);
  EXPECT_EQ(verify->FReport, "チェックサムファイル「data.sha256」を使えません（フォルダです）。\r\n" + AllIntactText(4));
}

TEST_F(CheckTruth, ACrcThatCantBeUsedIsAskedAbout) {
  std::filesystem::remove(Sha256());
  const std::string good = ReadFile(Crc());
  struct TRow {
    const char* Label;
    std::string Text;
  };
  const TRow rows[] = {
      {"without crc32=", good.substr(0, good.find("crc32="))},
      {"without size=", "filename=data.bin\r\ncrc32=01234567\r\n"},
      {"garbage", MakeBytes(300, 3)},
  };
  const std::string question =
      "チェックサムファイル「data.crc」を使えません（size= または crc32= の行がありません）。\r\n確認せずに結合しますか。";
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    WriteFile(Crc(), row.Text);
    Flip(P(2), 0);
    auto join = Join(Pieces(), {IDNO});
    EXPECT_EQ(AskedQuestion(), question);
    EXPECT_FALSE(join->FSucceeded);
    EXPECT_FALSE(std::filesystem::exists(Target));
    EXPECT_EQ(Bench("join joined " + Pieces4).Status, 1);
    EXPECT_EQ(Bench("verify " + Pieces4).Status, 2);
    // Yes joins unchecked, and the end box claims no check.
    join = Join(Pieces(), {IDYES});
    EXPECT_TRUE(join->FSucceeded);
    EXPECT_EQ(join->FCheckedLine, "");
    std::filesystem::remove(Target);
    Flip(P(2), 0);
  }
}

// A .sha256 of 1 GiB (sparse) is refused by its size without reading it.
TEST_F(CheckTruth, AHugeChecksumFileIsTooLargeNotRead) {
  std::filesystem::remove(Crc());
  std::filesystem::resize_file(Sha256(), std::int64_t{1} << 30);
  const TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("チェックサムファイル「data.sha256」を使えません（大きすぎます）。"));
}

// ---- Names from outside stay in their folder -------------------------------------------

TEST_F(CheckTruth, ALineNamingAFileOutsideIsNeverReadNorAdded) {
  WriteFile(Scratch / "secret.txt", "the user's own secret");
  const std::string secretHex = Sha256Hex(Sha256Of("the user's own secret"));
  const std::string full = ReadFile(Sha256());
  for (const std::string& name : {std::string("../secret.txt"), Scratch / "secret.txt", std::string("./../secret.txt")}) {
    SCOPED_TRACE(name);
    WriteFile(Sha256(), full + secretHex + "  " + name + "\n");
    TBenchRun run = Bench("verify " + Pieces4);
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Out, Not(HasSubstr("secret")));
    EXPECT_THAT(run.Out, HasSubstr("line 5: UNREADABLE"));
    // The set command adds the set's own pieces only.
    const std::vector<std::string> named = SetNamesFromSha256(P(0), os::RealSystem());
    EXPECT_THAT(named, ElementsAre("data.000", "data.001", "data.002", "data.003"));
    const auto exists = [](const std::string& path) { return os::KindOf(path) == os::TKind::File; };
    EXPECT_EQ(NumberedSetAddition(P(1), {}, exists, named).Add, Pieces());
    // The join names the line in its question; No joins nothing.
    auto join = Join(Pieces(), {IDNO});
    EXPECT_THAT(AskedQuestion(), HasSubstr("チェックサムファイルの 5 行目を読み取れません。"));
    EXPECT_FALSE(std::filesystem::exists(Target));
  }
}

// ---- One set whatever the spelling ---------------------------------------------------------

TEST_F(CheckTruth, OneFolderSpelledFourWaysIsOneCheckedSet) {
  std::filesystem::create_directory_symlink("out", Scratch / "link");
  Flip(P(1), 7);
  const std::string rows = "out/data.000 out/./data.001 " + Dest + "/data.002 link/data.003";
  const TBenchRun run = Bench("join joined " + rows);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr(DamageReportText({"data.001"}, {})));
  EXPECT_FALSE(std::filesystem::exists(Target));
  EXPECT_EQ(CommonSetOrigin({P(0), Dest + "/./data.001", Dest + "//data.002", Scratch / "link/data.003"}).Name, "data");
  // Another folder of the same name is another set.
  std::filesystem::create_directory(Scratch / "other");
  EXPECT_EQ(CommonSetOrigin({P(0), Scratch / "other/data.001"}).Name, "");
}

// ---- Old checksum files stay true ----------------------------------------------------------

TEST_F(CheckTruth, AStoppedResplitKeepsTheOldChecksumFiles) {
  const std::string oldSums = ReadFile(Sha256()), oldCrc = ReadFile(Crc());
  WriteFile(Source, MakeBytes(4 * PieceSize, 6));
  auto worker = Runs.NewSplit(Source, PieceSize, Dest);
  worker->FChecksums = true;
  Runs.View.Log.clear();
  Runs.View.Answers = {IDYES, IDYES, IDYES};
  Runs.View.OnMessageText = "data.002 を保存しています。";
  Runs.View.OnMessage = [&] { worker->Terminate(); };
  ASSERT_TRUE(Runs.Run(*worker));
  Runs.View.OnMessage = nullptr;
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_EQ(ReadFile(Sha256()), oldSums);
  EXPECT_EQ(ReadFile(Crc()), oldCrc);
  // The mix of new and old pieces is called damaged, by verify and the join.
  TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr("data.000: DAMAGED"));
  EXPECT_EQ(Bench("join joined " + Pieces4).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(Target));
}

TEST_F(CheckTruth, AResplitStoppedAtItsFirstPieceLeavesTheOldSetWhole) {
  if (!Scratch.MakeReadOnly(P(0))) GTEST_SKIP() << "no way to make a file read-only here";
  WriteFile(Source, MakeBytes(4 * PieceSize, 6));
  auto worker = Split(true, {IDYES});
  EXPECT_FALSE(worker->FSucceeded);
  EXPECT_THAT(FolderEntries(Dest),
              ElementsAre("data.000", "data.001", "data.002", "data.003", "data.crc", "data.sha256"));
  EXPECT_EQ(Bench("verify " + Pieces4).Status, 0);
}

TEST_F(CheckTruth, AKilledResplitLeavesASetThatIsCalledDamaged) {
  const std::string oldSums = ReadFile(Sha256());
  WriteFile(Source, MakeBytes(4 * PieceSize, 6));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::string program = test::ProgramOfTheBuild("tavrin_worker_child", TAVRIN_WORKER_CHILD);
  // Held at the first block of data.001 (one report per line, one per block
  // of data.000 (a single block), then data.001's line and its first block).
  std::vector<std::string> args = {program, "resplit", "4", "nameless", Source, std::to_string(PieceSize), Dest};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  EXPECT_EQ(line, "ready");
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(ReadFile(Sha256()), oldSums);
  EXPECT_NE(ReadFile(P(0)), Bytes.substr(0, PieceSize));  // the new first piece is in place
  const TBenchRun run = Bench("verify " + Pieces4);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Out, HasSubstr("data.000: DAMAGED"));
  EXPECT_EQ(Bench("join joined " + Pieces4).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(Target));
}

// With the item off, a whole split removes an old checksum file only after
// the user's Yes for a piece and when it names pieces of this set; any other
// stays, and the end box says it no longer fits.
TEST_F(CheckTruth, ASplitWithoutChecksumsSettlesTheOldFiles) {
  const std::string oldSums = ReadFile(Sha256()), oldCrc = ReadFile(Crc());
  struct TRow {
    const char* Label;
    bool RemovePieces;  // a fresh set: no piece is overwritten
    std::string Sums;   // the old .sha256's text
    std::vector<std::string> Left;
  };
  const std::string otherSums = Sha256Line(Sha256Of("x"), "holiday.jpg");
  const TRow rows[] = {
      {"no piece overwritten", true, oldSums, {"data.sha256", "data.crc"}},
      {"pieces overwritten, the set's own files", false, oldSums, {}},
      {"pieces overwritten, a .sha256 of other files", false, otherSums, {"data.sha256"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Label);
    if (row.RemovePieces)
      for (const std::string& piece : Pieces()) std::filesystem::remove(piece);
    WriteFile(Sha256(), row.Sums);
    WriteFile(Crc(), oldCrc);
    auto worker = Split(false, row.RemovePieces ? std::deque<int>{} : std::deque<int>{IDYES, IDYES, IDYES, IDYES});
    EXPECT_TRUE(worker->FSucceeded);
    std::vector<std::string> left;
    for (const std::string& path : worker->FOutcome.StaleChecksumFiles) left.push_back(FileNamePart(path));
    EXPECT_EQ(left, row.Left);
    EXPECT_EQ(std::filesystem::exists(Sha256()), !row.Left.empty());
    EXPECT_EQ(std::filesystem::exists(Crc()), row.Left.size() == 2);
    EXPECT_THAT(Runs.View.Answers, IsEmpty());
  }
  EXPECT_EQ(StaleChecksumFilesText({Sha256()}), "古いチェックサムファイル「data.sha256」は、新しく分割したファイルと一致しません。");
}

// With the item on, the pieces' Yes covers the set's own files; a file under
// that name that is no file of this set is asked about, and a No leaves it
// named in the end box.
TEST_F(CheckTruth, AResplitWithChecksumsAsksOnlyForFilesOfOthers) {
  WriteFile(Sha256(), Sha256Line(Sha256Of("x"), "holiday.jpg"));
  auto worker = Split(true, {IDYES, IDYES, IDYES, IDYES, IDNO});
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_THAT(Runs.View.Log, Contains(test::OverwriteBox("data.sha256")));
  EXPECT_THAT(Runs.View.Log, Not(Contains(test::OverwriteBox("data.crc"))));
  EXPECT_THAT(worker->FOutcome.StaleChecksumFiles, ElementsAre(Sha256()));
  EXPECT_THAT(worker->FOutcome.ChecksumFiles, ElementsAre(Crc()));
}

// ---- A partial list beside a .crc alone -----------------------------------------------

TEST_F(CheckTruth, APartialListBesideACrcIsAskedAbout) {
  std::filesystem::remove(Sha256());
  auto join = Join({P(0), P(1)}, {IDNO});
  EXPECT_EQ(AskedQuestion(), LeftOutQuestion("data.crc", {{TListProblem::TKind::NotInList, "data.002"},
                                                          {TListProblem::TKind::NotInList, "data.003"}}));
  EXPECT_FALSE(join->FSucceeded);
  join = Join({P(0), P(1)}, {IDYES});
  EXPECT_TRUE(join->FSucceeded);
  EXPECT_EQ(join->FCheckedLine, NotWholeSetLine());
  EXPECT_TRUE(ReadFile(Target) == Bytes.substr(0, 2 * PieceSize));
  const TBenchRun run = Bench("verify out/data.000 out/data.001");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "data.002: NOT IN LIST\ndata.003: NOT IN LIST\n");
  // The whole run with a damaged piece: the damage box, as before.
  Flip(P(3), 1);
  join = Join(Pieces());
  EXPECT_FALSE(join->FSucceeded);
  EXPECT_THAT(Runs.View.Log, Contains(ErrorBox(CrcMismatchText("data.crc"))));
}

// ---- A byte-order mark ------------------------------------------------------------------

TEST_F(CheckTruth, AByteOrderMarkIsNoPartOfTheFirstLine) {
  WriteFile(Sha256(), "\xEF\xBB\xBF" + ReadFile(Sha256()));
  EXPECT_EQ(Bench("verify " + Pieces4).Status, 0);
  auto join = Join(Pieces());
  EXPECT_TRUE(join->FSucceeded);
  EXPECT_EQ(join->FCheckedLine, Sha256CheckedLine(4));
}

// ---- The checksum stage's copy -------------------------------------------------------------

// A source that ends before its length is an error, never a short piece.
TEST_F(CheckTruth, TheChecksumStageRefusesASourceThatEndsEarly) {
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "a byte count" : "the whole file");
    os::TReadFile piece = os::TReadFile::Open(P(1));
    std::filesystem::resize_file(P(1), PieceSize / 2);
    TChecksumPipeline stage;
    try {
      CopyHashed(piece, nullptr, counted ? std::optional<std::int64_t>(PieceSize) : std::nullopt, stage, 0);
      ADD_FAILURE() << "no error";
    } catch (const os::TFileError& e) {
      EXPECT_EQ(e.Reason(), os::TReason::ShortFile);
      EXPECT_EQ(e.Path(), P(1));
    }
    WriteFile(P(1), Bytes.substr(PieceSize, PieceSize));
  }
}

// A bounded read: the size first, then no byte past the limit.
TEST(SmallFile, ReadNoFurtherThanItsLimit) {
  test::TScratch scratch;
  WriteFile(scratch / "ten", "0123456789");
  EXPECT_EQ(os::ReadSmallFile(scratch / "ten", 10).Text, "0123456789");
  EXPECT_EQ(os::ReadSmallFile(scratch / "ten", 9).Why.Reason, os::TReason::TooLarge);
  EXPECT_EQ(os::ReadSmallFile(scratch / "ten", 9).Why.Text, "大きすぎます。");
  // /proc files have no length in their status: the limit still holds.
  EXPECT_FALSE(os::ReadSmallFile("/proc/self/status", 16).Text.has_value());
  EXPECT_TRUE(os::ReadSmallFile("/proc/self/status", 1 << 20).Text.has_value());
  std::filesystem::create_directory(scratch / "folder");
  EXPECT_EQ(os::ReadSmallFile(scratch / "folder", 100).Why.Reason, os::TReason::Folder);
}

}  // namespace
}  // namespace tavrin
