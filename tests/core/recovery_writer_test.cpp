// The tests' own PAR2 writer (support/Par2Writer.h) proven by par2cmdline
// before it serves the tests of hostile files: par2 verifies a set it
// wrote, and repairs a lost file and a damaged one from its recovery
// slices, byte for byte; our reader takes the same set. POSIX only: it
// runs par2.
#include <gtest/gtest.h>

#include "recovery/ParNames.h"
#include "recovery/SetChoice.h"
#include "support/Par2Writer.h"
#include "support/Scratch.h"
#include "support/Shell.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::test {
namespace {

// Four pieces of 3,000 bytes and a short one, slices of 1,000 bytes (the
// pieces cut into several, the last padded), four recovery slices: a lost
// file and a damaged slice of another take them all.
TEST(Par2Writer, Par2cmdlineVerifiesAndRepairsWhatItWrites) {
  TAVRIN_REQUIRE_PAR2();
  TScratch scratch;
  std::vector<TPar2Member> files;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "w.00" + std::to_string(i);
    files.push_back({name, MakeBytes(i == 4 ? 1234 : 3000, 40 + static_cast<unsigned>(i))});
    WriteFile(scratch / name, files.back().Bytes);
  }
  const TPar2Writer writer(files, 1000);
  WriteFile(scratch / "w.par2", writer.Critical());
  WriteFile(scratch / "w.vol0+4.par2",
            writer.Critical() + writer.Recovery(0) + writer.Recovery(1) + writer.Recovery(2) + writer.Recovery(3));
  EXPECT_EQ(RunQuietIn(scratch.Path(), "par2 verify w.par2"), 0);

  const recovery::TParSet set = recovery::ReadParSet(recovery::ParFilesOfSet(scratch / "w"), scratch / "w");
  ASSERT_TRUE(set.Usable());
  EXPECT_EQ(set.DamagedPackets, 0);
  EXPECT_EQ(set.InputSlices, 14u);
  EXPECT_EQ(set.Recovery.size(), 4u);

  std::filesystem::remove(scratch / "w.001");
  FlipByte(scratch / "w.003", 2500);
  EXPECT_NE(RunQuietIn(scratch.Path(), "par2 verify w.par2"), 0);
  ASSERT_EQ(RunQuietIn(scratch.Path(), "par2 repair w.par2"), 0);
  for (const TPar2Member& file : files) EXPECT_TRUE(ReadFile(scratch / file.Name) == file.Bytes) << file.Name;
}

}  // namespace
}  // namespace tavrin::test
