// Round trips of the rebuild and the repair with par2cmdline, through
// tavrin-bench as the user runs it: sets split by Tavrin (with their .sha256
// and recovery files) or by GNU split and protected by `par2 create` (PAR2
// the only checksum source), pieces deleted or damaged; the join writes the
// original file and leaves the received pieces as they were, repair rebuilds
// them so that `par2 verify` passes, too few recovery slices are refused
// with every piece named.
// POSIX only: it runs par2, split and sh.
#include <gtest/gtest.h>

#include "support/Scratch.h"
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace tavrin {
namespace {

using test::RunIn;
using test::FlipByte;
using test::ReadFile;
using test::TScratch;
using test::WriteFile;

constexpr std::int64_t Piece = 65536;

class WorkerRepair : public ::testing::Test {
protected:
  void SetUp() override {
    TAVRIN_REQUIRE_PAR2();
    Bench = test::InJapanese(test::ProgramOfTheBuild("tavrin-bench", TAVRIN_BENCH));
    Source = test::MakeBytes(5 * Piece + 1234, 26);
    WriteFile(Scratch / "data.bin", Source);
    std::filesystem::create_directory(Dest);
  }
  // Tavrin's split with its checksum files and recovery files for
  // `recovery` pieces ("2 個分": --recovery 2).
  void SplitByTavrin(int recovery) {
    ASSERT_EQ(RunIn(Scratch.Path(), Bench + " split --recovery " + std::to_string(recovery) + " data.bin " +
                                        std::to_string(Piece) + " out 2>/dev/null"),
              0);
    ASSERT_TRUE(std::filesystem::exists(Dest + "/data.par2"));
    Remember();
  }
  void Remember() {
    for (const auto& entry : std::filesystem::directory_iterator(Dest))
      Pieces[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  void Protect(const std::string& stem, int recovery) {
    ASSERT_EQ(RunIn(Dest, "par2 create -q -q -s" + std::to_string(Piece) + " -c" + std::to_string(recovery) + " " +
                              stem + ".par2 " + stem + ".0* >/dev/null"),
              0);
    Remember();
  }
  std::string Output(const std::string& command, int& status) {
    status = RunIn(Dest, command + " >../stdout 2>../stderr");
    return ReadFile(Scratch / "stdout") + ReadFile(Scratch / "stderr");
  }
  void ExpectUnchangedExcept(const std::set<std::string>& changed) {
    for (const auto& [name, bytes] : Pieces) {
      SCOPED_TRACE(name);
      if (changed.count(name)) continue;
      EXPECT_TRUE(ReadFile(Dest + "/" + name) == bytes);
    }
  }

  TScratch Scratch;
  std::string Dest = Scratch / "out";
  std::string Bench;
  std::string Source;
  std::map<std::string, std::string> Pieces;  // every file of the set as made
};

// Two pieces deleted, or one deleted and one damaged, with two recovery
// slices: the join writes the original and changes no piece; verify says
// repairable; repair rebuilds both and par2 then finds the set whole.
TEST_F(WorkerRepair, JoinAndRepairRebuildTwoPieces) {
  SplitByTavrin(2);
  for (const bool damage : {false, true}) {
    SCOPED_TRACE(damage ? "one deleted, one damaged" : "two deleted");
    std::filesystem::remove(Dest + "/data.001");
    if (damage)
      FlipByte(Dest + "/data.004", 77);
    else
      std::filesystem::remove(Dest + "/data.004");
    const std::string damagedBytes = damage ? ReadFile(Dest + "/data.004") : "";
    int status = -1;
    const std::string joined = Output(Bench + " join ../joined data.0*", status);
    EXPECT_EQ(status, 0) << joined;
    EXPECT_TRUE(ReadFile(Scratch / "joined") == Source);
    EXPECT_FALSE(std::filesystem::exists(Dest + "/data.001"));
    if (damage) {
      EXPECT_TRUE(ReadFile(Dest + "/data.004") == damagedBytes);
    }
    std::filesystem::remove(Scratch / "joined");

    const std::string verified = Output(Bench + " verify data.0*", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(verified.find("data.001: MISSING\n"), std::string::npos) << verified;
    EXPECT_NE(verified.find("\nrepairable\n"), std::string::npos) << verified;

    const std::string repaired = Output(Bench + " repair data.0*", status);
    EXPECT_EQ(status, 0) << repaired;
    EXPECT_NE(repaired.find("data.001: REBUILT\n"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("data.004: REBUILT\n"), std::string::npos) << repaired;
    ExpectUnchangedExcept({});
    EXPECT_EQ(RunIn(Dest, "par2 verify -q -q data.par2 >/dev/null"), 0);
    EXPECT_EQ(RunIn(Dest, "sha256sum -c --quiet data.sha256"), 0);
  }
}

// GNU split's pieces protected by par2 alone: one damaged piece is found by
// the slices' checksums and rebuilt by the join, the piece on disk left as
// it was.
TEST_F(WorkerRepair, JoinRebuildsASetWithOnlyPar2) {
  ASSERT_EQ(RunIn(Scratch.Path(), "split -b " + std::to_string(Piece) + " -d -a 3 data.bin out/data."), 0);
  Protect("data", 1);
  FlipByte(Dest + "/data.002", 1000);
  int status = -1;
  const std::string verified = Output(Bench + " verify data.0*", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(verified.find("data.002: DAMAGED\n"), std::string::npos) << verified;
  EXPECT_NE(verified.find("\nrepairable\n"), std::string::npos) << verified;
  const std::string joined = Output(Bench + " join ../joined data.0*", status);
  EXPECT_EQ(status, 0) << joined;
  EXPECT_TRUE(ReadFile(Scratch / "joined") == Source);
  ExpectUnchangedExcept({"data.002"});
  EXPECT_TRUE(ReadFile(Dest + "/data.002") != Pieces["data.002"]);
}

// Three pieces lost with two recovery slices: refused, every piece named,
// one more slice said; the target is not made and nothing is written.
TEST_F(WorkerRepair, TooFewRecoverySlicesAreRefused) {
  SplitByTavrin(2);
  for (const char* name : {"data.000", "data.002"}) std::filesystem::remove(Dest + "/" + name);
  FlipByte(Dest + "/data.005", 3);
  Pieces["data.005"] = ReadFile(Dest + "/data.005");
  int status = -1;
  const std::string joined = Output(Bench + " join ../joined data.0*", status);
  EXPECT_EQ(status, 1);
  for (const char* name : {"「data.000」", "「data.002」", "「data.005」", "あと 1 個分の修復用データが必要です。"})
    EXPECT_NE(joined.find(name), std::string::npos) << name << "\n" << joined;
  EXPECT_FALSE(std::filesystem::exists(Scratch / "joined"));
  const std::string verified = Output(Bench + " verify data.0*", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(verified.find("\nnot repairable: 1 more recovery slice needed\n"), std::string::npos) << verified;
  const std::string repaired = Output(Bench + " repair data.0*", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(repaired.find("not repairable: 1 more recovery slice needed\n"), std::string::npos) << repaired;
  ExpectUnchangedExcept({"data.000", "data.002"});
  EXPECT_FALSE(std::filesystem::exists(Dest + "/data.000"));
}

// A piece of several slices (par2's -s16384 on pieces of 65536 bytes):
// what is lacking or to spare is said in pieces' worth, the unit the user
// chooses recovery files in, with the slices beside it.
TEST_F(WorkerRepair, RecoveryDataIsToldInPiecesWorth) {
  ASSERT_EQ(RunIn(Scratch.Path(), "split -b " + std::to_string(Piece) + " -d -a 3 data.bin out/data."), 0);
  ASSERT_EQ(RunIn(Dest, "par2 create -q -q -s16384 -c4 data.par2 data.0* >/dev/null"), 0);
  Remember();
  int status = -1;
  FlipByte(Dest + "/data.001", 5);
  FlipByte(Dest + "/data.003", 5);
  const std::string damaged = Output(Bench + " verify data.0*", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(damaged.find("修復用ファイルで修復できます（予備 0 個分、スライス 2 個）。"), std::string::npos) << damaged;

  std::filesystem::remove(Dest + "/data.001");
  std::filesystem::remove(Dest + "/data.003");
  const std::string joined = Output(Bench + " join ../joined data.0*", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(joined.find("あと 1 個分の修復用データが必要です（スライス 4 個）。"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("修復用スライスが必要"), std::string::npos) << joined;
  const std::string verified = Output(Bench + " verify data.0*", status);
  EXPECT_NE(verified.find("\nnot repairable: 4 more recovery slices needed\n"), std::string::npos) << verified;
}

// A damaged recovery file: its packets fail their MD5 and the others serve.
// Without any recovery file, repair is a usage error.
TEST_F(WorkerRepair, DamagedRecoveryFileIsPassedOver) {
  SplitByTavrin(2);
  ASSERT_TRUE(std::filesystem::exists(Dest + "/data.vol0+1.par2"));
  FlipByte(Dest + "/data.vol0+1.par2", 5000);
  std::filesystem::remove(Dest + "/data.003");
  int status = -1;
  const std::string repaired = Output(Bench + " repair data.0*", status);
  EXPECT_EQ(status, 0) << repaired;
  EXPECT_TRUE(ReadFile(Dest + "/data.003") == Pieces["data.003"]);
  for (const auto& entry : std::filesystem::directory_iterator(Dest))
    if (entry.path().extension() == ".par2") std::filesystem::remove(entry.path());
  EXPECT_EQ(Output(Bench + " repair data.0*", status).empty(), false);
  EXPECT_EQ(status, 2);
}

// A stale recovery set: a piece changed and its .sha256 line with it, the
// recovery files not. The two sources disagree on that piece: the join and
// repair name it and repair nothing.
TEST_F(WorkerRepair, SourcesThatDisagreeRepairNothing) {
  SplitByTavrin(1);
  FlipByte(Dest + "/data.002", 10);
  ASSERT_EQ(RunIn(Dest, "sha256sum data.0* > data.sha256"), 0);
  std::filesystem::remove(Dest + "/data.004");
  const std::string changed = ReadFile(Dest + "/data.002");
  int status = -1;
  for (const std::string& command : {Bench + " join ../joined data.0*", Bench + " repair data.0*"}) {
    SCOPED_TRACE(command);
    const std::string said = Output(command, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("「data.002」は、チェックサムファイル「data.sha256」では正常ですが、修復用ファイルでは壊れています。"),
              std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(Scratch / "joined"));
    EXPECT_FALSE(std::filesystem::exists(Dest + "/data.004"));
    EXPECT_TRUE(ReadFile(Dest + "/data.002") == changed);
  }
}

}  // namespace
}  // namespace tavrin
