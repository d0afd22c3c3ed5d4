// Rebuilt slices and the repair on sets made by par2cmdline: lost and
// damaged files rebuilt byte-identical from the recovery slices and written
// anew (par2 verify then passes), in memory and through stripes and a
// scratch file, refused when the slices are too few, a damaged recovery
// file passed over. POSIX only: it runs par2 and split.
#include "recovery/ParNames.h"
#include "recovery/ParRead.h"
#include "recovery/SetChoice.h"
#include "recovery/RebuiltSlices.h"
#include "recovery/SetCheck.h"
#include "recovery/Solve.h"

#include <gtest/gtest.h>

#include "recovery/Galois16.h"
#include "support/Scratch.h"
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavrin::recovery {
namespace {

using test::RunQuietIn;
using test::FlipByte;
using test::ReadFile;
using test::TScratch;
using test::WriteFile;

// What a repair did: the check, and the result of the rebuild.
struct TRun {
  TSetCheck Check;
  TRebuiltSlices::TResult Result = TRebuiltSlices::TResult::Stopped;
  std::size_t MoreNeeded = 0;
};

// Checks the set of `stem` and repairs every damaged or missing file.
TRun Repair(const std::string& folder, const std::string& stem, const TRebuiltSlicesPorts& ports = {}) {
  const TParSet set = ReadParSet(ParFilesOfSet(folder + "/" + stem), folder + "/" + stem);
  EXPECT_TRUE(set.Complete());
  TRun run;
  run.Check = *CheckSet(set, folder + "/");
  TRebuiltSlices rebuilt;
  run.Result = rebuilt.Build(set, run.Check, folder, ports);
  run.MoreNeeded = rebuilt.MoreNeeded();
  if (run.Result != TRebuiltSlices::TResult::Rebuilt) return run;
  for (std::size_t f = 0; f < set.Files.size(); ++f)
    if (run.Check.Files[f].State != TFileState::Intact) WriteRepairedFile(set, run.Check, rebuilt, f);
  return run;
}

// A source of `size` bytes in pieces of `piece` made by split, with
// `recovery` recovery slices of `slice` bytes made by par2.
class RebuiltSlices : public ::testing::Test {
protected:
  void Make(std::int64_t size, std::int64_t piece, std::int64_t slice, int recovery) {
    TAVRIN_REQUIRE_PAR2();
    WriteFile(Scratch / "big", test::MakeBytes(size, 7));
    ASSERT_EQ(RunQuietIn(Scratch.Path(), "split -b " + std::to_string(piece) + " -d -a 3 big big. && rm big"), 0);
    ASSERT_EQ(RunQuietIn(Scratch.Path(), "par2 create -s" + std::to_string(slice) + " -c" + std::to_string(recovery) +
                                         " big.par2 big.0*"),
              0);
    for (const auto& entry : std::filesystem::directory_iterator(Scratch.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("big.0", 0) == 0) Original[name] = ReadFile(entry.path().string());
    }
  }
  void ExpectWhole() {
    for (const auto& [name, bytes] : Original) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(Scratch / name), bytes);
    }
    EXPECT_EQ(RunQuietIn(Scratch.Path(), "par2 verify -q big.par2"), 0);
    // No .1 copies, no scratch or temporary file left.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Scratch.Path())) ++files;
    EXPECT_EQ(files, Original.size() + ParFilesOfSet(Scratch / "big").size());
  }

  TScratch Scratch;
  std::map<std::string, std::string> Original;
};

// Two lost with two recovery slices (the second equation needs exponent 1:
// a wrong constant order fails here), one lost and one damaged, in memory
// and through stripes of 40 bytes and a scratch file.
TEST_F(RebuiltSlices, RebuildsTwoLostOrDamagedFiles) {
  Make(10000, 3000, 3000, 2);
  if (IsSkipped()) return;
  struct TCase {
    const char* Name;
    bool DamageInstead;
    std::int64_t Memory;
  };
  for (const TCase& c : {TCase{"two lost", false, MaxRebuildMemory}, TCase{"lost and damaged", true, MaxRebuildMemory},
                         TCase{"two lost in stripes", false, 200}, TCase{"damaged in stripes", true, 200}}) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Scratch / "big.001");
    if (c.DamageInstead)
      FlipByte(Scratch / "big.003", 10);
    else
      std::filesystem::remove(Scratch / "big.003");
    TRebuiltSlicesPorts ports;
    ports.RebuildMemory = c.Memory;
    ports.KeptInMemory = c.Memory;
    const TRun run = Repair(Scratch.Path(), "big", ports);
    EXPECT_EQ(run.Check.Lost.size(), 2u);
    EXPECT_EQ(run.Result, TRebuiltSlices::TResult::Rebuilt);
    ExpectWhole();
  }
}

// Pieces of three slices each: one damaged byte loses one slice, which one
// recovery slice rebuilds; the piece's other slices come from the piece.
TEST_F(RebuiltSlices, RebuildsTheDamagedSliceOfAPiece) {
  Make(9000, 3000, 1000, 1);
  if (IsSkipped()) return;
  FlipByte(Scratch / "big.001", 2500);
  const TRun run = Repair(Scratch.Path(), "big");
  ASSERT_EQ(run.Check.Lost.size(), 1u);
  EXPECT_EQ(run.Result, TRebuiltSlices::TResult::Rebuilt);
  ExpectWhole();
}

// Three lost with two recovery slices: one more needed, nothing written.
TEST_F(RebuiltSlices, RefusesWhenTooFew) {
  Make(10000, 3000, 3000, 2);
  if (IsSkipped()) return;
  for (const char* name : {"big.000", "big.002"}) std::filesystem::remove(Scratch / name);
  FlipByte(Scratch / "big.003", 0);
  const std::string damaged = ReadFile(Scratch / "big.003");
  const TRun run = Repair(Scratch.Path(), "big");
  EXPECT_EQ(run.Result, TRebuiltSlices::TResult::NotEnough);
  EXPECT_EQ(run.MoreNeeded, 1u);
  EXPECT_EQ(ReadFile(Scratch / "big.003"), damaged);
  EXPECT_FALSE(std::filesystem::exists(Scratch / "big.000"));
}

// A damaged recovery file is passed over and the spare one used.
TEST_F(RebuiltSlices, UsesTheSpareWhenARecoveryFileIsDamaged) {
  Make(10000, 3000, 3000, 2);
  if (IsSkipped()) return;
  const TParSet set = ReadParSet(ParFilesOfSet(Scratch / "big"), Scratch / "big");
  FlipByte(set.Recovery[0].Path, set.Recovery[0].Offset + 7);
  std::filesystem::remove(Scratch / "big.002");
  const TRun run = Repair(Scratch.Path(), "big");
  EXPECT_EQ(run.Result, TRebuiltSlices::TResult::Rebuilt);
  for (const auto& [name, bytes] : Original) EXPECT_EQ(ReadFile(Scratch / name), bytes) << name;
}

// The solver: the inverse it gives inverts the matrix of the exponents it
// chose, and a dependent row (here the same exponent twice) is passed over
// for a spare.
TEST(RecoverySolve, InvertsAndPassesOverDependentRows) {
  const std::vector<std::uint32_t> lost = {0, 3, 17, 200};
  const auto solution = SolveLost(lost, {5, 5, 9, 0, 70, 1000});
  ASSERT_TRUE(solution);
  EXPECT_EQ(solution->Exponents, (std::vector<std::uint16_t>{5, 9, 0, 70}));
  for (std::size_t l = 0; l < lost.size(); ++l) {
    for (std::size_t m = 0; m < lost.size(); ++m) {
      // (Inverse x A)[l][m] = sum_j Inverse[l][j] * c_m^e_j
      TGf16 sum = 0;
      for (std::size_t j = 0; j < lost.size(); ++j)
        sum ^= GfMultiply(solution->Inverse[l][j], GfPower(InputSliceConstant(lost[m]), solution->Exponents[j]));
      EXPECT_EQ(sum, l == m ? 1 : 0) << l << "," << m;
    }
  }
  EXPECT_FALSE(SolveLost(lost, {5, 5, 9, 0}));
  EXPECT_FALSE(SolveLost(lost, {1, 2}));
  EXPECT_TRUE(SolveLost({}, {})->Exponents.empty());
}

}  // namespace
}  // namespace tavrin::recovery
