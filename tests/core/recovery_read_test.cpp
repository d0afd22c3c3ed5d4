// Reading PAR2 sets made by par2cmdline: the critical packets, the slice
// checksums, the recovery slices by exponent, what a damaged recovery file
// still gives, and names that must not leave the set's folder. POSIX only:
// it runs par2 (Debian's par2, installed by scripts/deps.sh) and split.
#include "recovery/ParNames.h"
#include "recovery/ParRead.h"
#include "recovery/SetChoice.h"

#include <gtest/gtest.h>

#include "hashing/Hashes.h"
#include "support/Scratch.h"
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdlib>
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

std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(path.substr(path.rfind('/') + 1));
  return names;
}

// 10,000 bytes in pieces of 3,000 (the last one short) and two recovery
// slices of 3,000 bytes.
class RecoveryRead : public ::testing::Test {
protected:
  void SetUp() override {
    TAVRIN_REQUIRE_PAR2();
    Source = test::MakeBytes(10000, 26);
    WriteFile(Scratch / "big", Source);
    ASSERT_EQ(RunQuietIn(Scratch.Path(), "split -b 3000 -d -a 3 big big. && rm big"), 0);
    ASSERT_EQ(RunQuietIn(Scratch.Path(), "par2 create -s3000 -c2 big.par2 big.0*"), 0);
  }
  std::string Stem() const { return Scratch / "big"; }

  TScratch Scratch;
  std::string Source;
};

TEST_F(RecoveryRead, FindsTheSetsFilesOnly) {
  WriteFile(Scratch / "big2.vol0+1.par2", "other set");
  WriteFile(Scratch / "big.volume.txt", "not par2");
  EXPECT_EQ(Names(ParFilesOfSet(Stem())),
            (std::vector<std::string>{"big.par2", "big.vol0+1.par2", "big.vol1+1.par2"}));
  std::filesystem::remove(Scratch / "big.par2");
  EXPECT_EQ(Names(ParFilesOfSet(Stem())), (std::vector<std::string>{"big.vol0+1.par2", "big.vol1+1.par2"}));
  EXPECT_TRUE(ParFilesOfSet(Scratch / "none").empty());
}

// Every checksum the set holds is the one of our own hashing of the pieces
// (each slice padded with zeros to the slice size), in the main packet's
// order, and the slices are counted across the files in that order.
TEST_F(RecoveryRead, GivesTheCriticalSetAndTheRecoverySlices) {
  const TParSet set = ReadParSet(ParFilesOfSet(Stem()), Stem());
  ASSERT_TRUE(set.Complete());
  EXPECT_EQ(set.DamagedPackets, 0);
  EXPECT_EQ(set.SliceSize, 3000);
  ASSERT_EQ(set.Files.size(), 4u);
  EXPECT_EQ(set.InputSlices, 4u);
  std::vector<std::string> names;
  std::uint32_t first = 0;
  for (const TSourceFile& file : set.Files) {
    SCOPED_TRACE(file.Name);
    names.push_back(file.Name);
    EXPECT_TRUE(file.PieceOfSet);
    EXPECT_EQ(file.FirstSlice, first);
    first += static_cast<std::uint32_t>(file.Slices.size());
    const std::string bytes = ReadFile(Scratch / file.Name);
    EXPECT_EQ(file.Length, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(file.Md5, Md5Of(bytes.data(), bytes.size()));
    EXPECT_EQ(file.Md5Head, Md5Of(bytes.data(), std::min<std::size_t>(bytes.size(), 16384)));
    ASSERT_EQ(file.Slices.size(), 1u);
    std::string padded = bytes;
    padded.resize(3000, '\0');
    EXPECT_EQ(file.Slices[0].Md5, Md5Of(padded.data(), padded.size()));
    TCrc32 crc;
    crc.Update(padded);
    EXPECT_EQ(file.Slices[0].Crc32, crc.Value());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.000", "big.001", "big.002", "big.003"}));
  ASSERT_EQ(set.Recovery.size(), 2u);
  EXPECT_EQ(set.Recovery[0].Exponent, 0);
  EXPECT_EQ(set.Recovery[1].Exponent, 1);
  EXPECT_EQ(Names({set.Recovery[1].Path}), (std::vector<std::string>{"big.vol1+1.par2"}));
  // Exponent 0's constants are all 1: its data is the XOR of the slices.
  std::string expected(3000, '\0');
  for (const TSourceFile& file : set.Files) {
    const std::string bytes = ReadFile(Scratch / file.Name);
    for (std::size_t i = 0; i < bytes.size(); ++i) expected[i] = static_cast<char>(expected[i] ^ bytes[i]);
  }
  const std::string vol0 = ReadFile(set.Recovery[0].Path);
  EXPECT_EQ(vol0.substr(static_cast<std::size_t>(set.Recovery[0].Offset), 3000), expected);
}

// A damaged recovery file gives its whole packets; a packet whose MD5 fails
// is counted and passed over, whichever file it is in, and the index alone
// no longer holds recovery slices.
TEST_F(RecoveryRead, PassesOverDamagedPackets) {
  const TParSet whole = ReadParSet(ParFilesOfSet(Stem()), Stem());
  ASSERT_EQ(whole.Recovery.size(), 2u);
  FlipByte(whole.Recovery[1].Path, whole.Recovery[1].Offset + 1500);  // exponent 1's data
  FlipByte(Scratch / "big.par2", 100);                                  // the index's main packet
  const TParSet set = ReadParSet(ParFilesOfSet(Stem()), Stem());
  EXPECT_TRUE(set.Complete());  // the recovery files repeat the critical packets
  EXPECT_EQ(set.DamagedPackets, 2);
  ASSERT_EQ(set.Recovery.size(), 1u);
  EXPECT_EQ(set.Recovery[0].Exponent, 0);

  // The index alone, damaged: no main packet, nothing complete.
  const TParSet index = ReadParSet({Scratch / "big.par2"}, Stem());
  EXPECT_FALSE(index.Complete());
  EXPECT_EQ(index.DamagedPackets, 1);
  // A file that is not there is said, not passed over.
  const TParSet missing = ReadParSet({Scratch / "gone.par2"}, Stem());
  EXPECT_EQ(missing.Unreadable.size(), 1u);
  EXPECT_FALSE(missing.Complete());
}

// Damage that cuts a file short or shifts it: the packets after the cut are
// still found by their headers.
TEST_F(RecoveryRead, FindsPacketsAfterGarbage) {
  const std::string vol = Scratch / "big.vol0+1.par2";
  WriteFile(vol, "garbage PAR2" + ReadFile(vol).substr(0, 4000) + std::string(4096, 'x') + ReadFile(vol));
  std::filesystem::remove(Scratch / "big.par2");
  std::filesystem::remove(Scratch / "big.vol1+1.par2");
  const TParSet set = ReadParSet(ParFilesOfSet(Stem()), Stem());
  EXPECT_TRUE(set.Complete());
  ASSERT_EQ(set.Recovery.size(), 1u);
  EXPECT_GE(set.DamagedPackets, 1);  // the packet cut at 4,000 bytes
}

// An old index of another set beside new recovery files: the complete set
// with the recovery slices is taken.
TEST_F(RecoveryRead, TakesTheSetWithRecoverySlices) {
  TScratch old;
  WriteFile(old / "big.000", "an older set");
  ASSERT_EQ(RunQuietIn(old.Path(), "par2 create -s4 -c1 big.par2 big.000"), 0);
  std::filesystem::copy_file(old / "big.par2", Scratch / "big.par2", std::filesystem::copy_options::overwrite_existing);
  const TParSet set = ReadParSet(ParFilesOfSet(Stem()), Stem());
  ASSERT_TRUE(set.Complete());
  EXPECT_EQ(set.Files.size(), 4u);
  EXPECT_EQ(set.Recovery.size(), 2u);
}

// par2 names a file in a folder below with "/": such a name is read but
// marked, so that nothing looks for it outside the set's folder, and the
// set that names it can't be used.
TEST(RecoveryNames, FolderNamesFromASetAreMarked) {
  TAVRIN_REQUIRE_PAR2();
  TScratch scratch;
  std::filesystem::create_directory(scratch / "sub");
  WriteFile(scratch / "sub/x.000", test::MakeBytes(500, 1));
  ASSERT_EQ(RunQuietIn(scratch.Path(), "par2 create -s100 -c1 x.par2 sub/x.000"), 0);
  const TParSet set = ReadParSet({scratch / "x.par2"}, scratch / "x");
  ASSERT_TRUE(set.Complete());
  EXPECT_EQ(set.Files[0].Name, "sub/x.000");
  EXPECT_FALSE(set.Files[0].PieceOfSet);
  EXPECT_EQ(set.Flaw.Kind, TSetFlaw::TKind::NotAPiece);
  EXPECT_FALSE(set.Usable());
}

}  // namespace
}  // namespace tavrin::recovery
