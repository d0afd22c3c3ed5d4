// The recovery engine against a set made by par2cmdline (tests/core/data/
// par2: "par2 create -s8192 -c3 -n1 kat.par2 kat.000 kat.001 kat.002" on the
// three files Piece() makes): the same file IDs, set ID, slice checksums and
// recovery data for the same exponents, byte for byte. Also the packets read
// back, the layout rules and the names of the recovery files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recovery/Par2Packets.h"
#include "recovery/Par2Set.h"
#include "recovery/RecoveryDuringCopy.h"
#include "recovery/RecoveryPass.h"
#include "recovery/RecoveryPlan.h"
#include "support/Scratch.h"

extern const unsigned char kPar2Fixture0[];
extern const std::size_t kPar2Fixture0Size;
extern const unsigned char kPar2Fixture1[];
extern const std::size_t kPar2Fixture1Size;

namespace tavrin::recovery {
namespace {

// xorshift32 bytes, the same as the script that made the fixture's files.
std::string Piece(int k, std::size_t size) {
  std::uint32_t s = static_cast<std::uint32_t>(0x9E3779B9u * static_cast<std::uint32_t>(k + 1));
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    byte = static_cast<char>(s & 0xFF);
  }
  return bytes;
}

struct TParsedSet {
  std::optional<TMainPacket> Main;
  TPar2Hash SetId{};
  std::map<std::string, TFileDescriptionPacket> Descriptions;  // by name
  std::map<TPar2Hash, TSliceChecksumPacket> Checksums;         // by file ID
  std::map<std::uint32_t, std::vector<unsigned char>> Recovery;  // by exponent
  int Packets = 0;
};

void Parse(std::span<const unsigned char> bytes, TParsedSet& set) {
  while (!bytes.empty()) {
    const std::optional<TPacketView> packet = ReadPacket(bytes);
    ASSERT_TRUE(packet) << "no intact packet " << bytes.size() << " bytes before the end";
    ++set.Packets;
    set.SetId = packet->SetId;
    if (packet->Type == kMainPacketType) {
      set.Main = ParseMainBody(packet->Body);
      ASSERT_TRUE(set.Main);
    } else if (packet->Type == kFileDescriptionPacketType) {
      const auto description = ParseFileDescriptionBody(packet->Body);
      ASSERT_TRUE(description);
      set.Descriptions[description->Name] = *description;
    } else if (packet->Type == kSliceChecksumPacketType) {
      const auto checksums = ParseSliceChecksumBody(packet->Body);
      ASSERT_TRUE(checksums);
      set.Checksums[checksums->FileId] = *checksums;
    } else if (packet->Type == kRecoverySlicePacketType) {
      const auto exponent = ParseRecoverySliceExponent(packet->Body);
      ASSERT_TRUE(exponent);
      set.Recovery[*exponent].assign(packet->Body.begin() + 4, packet->Body.end());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(packet->Length));
  }
}

class Par2KnownAnswers : public testing::Test {
protected:
  void SetUp() override {
    Parse({kPar2Fixture0, kPar2Fixture0Size}, FIndex);
    Parse({kPar2Fixture1, kPar2Fixture1Size}, FVolume);
    std::string whole;
    const std::size_t sizes[] = {20000, 20000, 3001};
    for (int k = 0; k < 3; ++k) {
      const std::string bytes = Piece(k, sizes[k]);
      FPieces.push_back({"kat.00" + std::to_string(k), static_cast<std::int64_t>(whole.size()),
                         static_cast<std::int64_t>(bytes.size()), {}});
      whole += bytes;
    }
    FSourcePath = FScratch / "kat.bin";
    test::WriteFile(FSourcePath, whole);
    const std::vector<TPar2Hash> heads = ReadPieceHeads(FSourcePath, FPieces);
    for (std::size_t i = 0; i < FPieces.size(); ++i) FPieces[i].HeadMd5 = heads[i];
  }

  test::TScratch FScratch;
  std::string FSourcePath;
  std::vector<TSetPiece> FPieces;
  TParsedSet FIndex;
  TParsedSet FVolume;
};

TEST_F(Par2KnownAnswers, FileIdsSetIdAndOrderMatchPar2cmdline) {
  ASSERT_TRUE(FIndex.Main);
  EXPECT_EQ(FIndex.Main->SliceSize, 8192u);
  const TPar2Set set(FPieces, 8192);
  EXPECT_EQ(set.SetId(), FIndex.SetId);
  EXPECT_EQ(FVolume.SetId, FIndex.SetId);
  std::vector<TPar2Hash> ours;
  for (std::size_t piece : set.Order()) ours.push_back(set.FileId(piece));
  EXPECT_EQ(ours, FIndex.Main->RecoveryFileIds);
  for (std::size_t i = 0; i < FPieces.size(); ++i) {
    SCOPED_TRACE(FPieces[i].Name);
    ASSERT_EQ(FIndex.Descriptions.count(FPieces[i].Name), 1u);
    const TFileDescriptionPacket& theirs = FIndex.Descriptions[FPieces[i].Name];
    EXPECT_EQ(set.FileId(i), theirs.FileId);
    EXPECT_EQ(FPieces[i].HeadMd5, theirs.HeadMd5);
    EXPECT_EQ(theirs.Length, static_cast<std::uint64_t>(FPieces[i].Length));
  }
}

// All three recovery slices in one pass, and again one exponent a pass (as
// a set too large for memory is made), checked against the first pass.
TEST_F(Par2KnownAnswers, HashesAndRecoveryDataMatchPar2cmdlineByteForByte) {
  const TPar2Set set(FPieces, 8192);
  ASSERT_EQ(FVolume.Recovery.size(), 3u);
  os::TReadFile source = os::TReadFile::Open(FSourcePath);
  std::vector<TPieceHashes> hashes;
  std::vector<unsigned char> recovery(3 * 8192);
  TPassJob job;
  job.Count = 3;
  job.Recovery = recovery.data();
  job.Hashes = &hashes;
  RunRecoveryPass(source, set, job);
  for (std::uint32_t e = 0; e < 3; ++e) {
    SCOPED_TRACE(testing::Message() << "exponent " << e);
    EXPECT_TRUE(std::equal(recovery.begin() + e * 8192, recovery.begin() + (e + 1) * 8192,
                           FVolume.Recovery[e].begin(), FVolume.Recovery[e].end()));
  }
  for (std::size_t i = 0; i < FPieces.size(); ++i) {
    SCOPED_TRACE(FPieces[i].Name);
    const TFileDescriptionPacket& theirs = FIndex.Descriptions[FPieces[i].Name];
    EXPECT_EQ(hashes[i].FileMd5, theirs.FileMd5);
    EXPECT_EQ(hashes[i].HeadMd5, theirs.HeadMd5);
    EXPECT_EQ(hashes[i].Slices, FIndex.Checksums[theirs.FileId].Slices);
  }
  // The critical packets we write are par2cmdline's, byte for byte (their
  // order within a file aside): the same packets with the same MD5s.
  TParsedSet ours;
  const std::vector<unsigned char> critical = set.CriticalPackets(hashes);
  Parse(critical, ours);
  EXPECT_EQ(ours.Packets, 7);
  EXPECT_EQ(ours.Main->RecoveryFileIds, FIndex.Main->RecoveryFileIds);
  for (const auto& [name, description] : FIndex.Descriptions) {
    EXPECT_EQ(FileDescriptionBody(ours.Descriptions[name]), FileDescriptionBody(description)) << name;
  }

  for (std::uint32_t e = 0; e < 3; ++e) {
    std::vector<unsigned char> one(8192);
    TPassJob later;
    later.FirstExponent = e;
    later.Count = 1;
    later.Recovery = one.data();
    later.Check = &hashes;
    later.MulThreads = 1;
    RunRecoveryPass(source, set, later);
    EXPECT_EQ(one, FVolume.Recovery[e]) << "exponent " << e;
  }
}

// The recovery stage during the copy gets par2cmdline's hashes and
// recovery data whatever chunks it is given: a piece a call or all three
// together, chunks across a slice's end, and the last chunk of a piece odd.
TEST_F(Par2KnownAnswers, MadeDuringTheCopyMatchesPar2cmdlineForAnyChunks) {
  const std::string whole = test::ReadFile(FSourcePath);
  TRecoveryLayout layout;
  layout.SliceSize = 8192;
  layout.RecoverySlices = 3;
  const struct {
    std::size_t Chunk;
    std::size_t PiecesACall;
  } rows[] = {{20000, 1}, {8192, 3}, {5000, 3}, {4, 2}, {12, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Chunk << "-byte chunks, " << row.PiecesACall << " pieces a call");
    TRecoveryDuringCopy made(FPieces, layout);
    std::vector<std::int64_t> done(FPieces.size(), 0);
    for (std::size_t first = 0; first < FPieces.size(); first += row.PiecesACall) {
      const std::size_t end = std::min(FPieces.size(), first + row.PiecesACall);
      for (bool more = true; more;) {
        more = false;
        std::vector<std::string> bytes;  // with the 4 zero bytes the stage gives after each chunk
        std::vector<TPartBytes> chunks;
        for (std::size_t piece = first; piece < end; ++piece) {
          const std::int64_t left = FPieces[piece].Length - done[piece];
          if (left == 0) continue;
          const auto size = static_cast<std::size_t>(std::min(left, static_cast<std::int64_t>(row.Chunk)));
          bytes.push_back(whole.substr(static_cast<std::size_t>(FPieces[piece].Offset + done[piece]), size) +
                          std::string(4, '\0'));
          chunks.push_back({static_cast<std::int64_t>(piece), done[piece], nullptr, size});
          done[piece] += static_cast<std::int64_t>(size);
          more = true;
        }
        for (std::size_t i = 0; i < chunks.size(); ++i) {
          chunks[i].Data = reinterpret_cast<const unsigned char*>(bytes[i].data());
        }
        if (more) made.Take(chunks);
      }
    }
    ASSERT_TRUE(made.Complete());
    for (std::uint32_t e = 0; e < 3; ++e) {
      EXPECT_TRUE(std::equal(made.Recovery() + e * 8192, made.Recovery() + (e + 1) * 8192,
                             FVolume.Recovery[e].begin(), FVolume.Recovery[e].end()))
          << "exponent " << e;
    }
    for (std::size_t i = 0; i < FPieces.size(); ++i) {
      SCOPED_TRACE(FPieces[i].Name);
      const TFileDescriptionPacket& theirs = FIndex.Descriptions[FPieces[i].Name];
      EXPECT_EQ(made.Hashes()[i].FileMd5, theirs.FileMd5);
      EXPECT_EQ(made.Hashes()[i].HeadMd5, theirs.HeadMd5);
      EXPECT_EQ(made.Hashes()[i].Slices, FIndex.Checksums[theirs.FileId].Slices);
    }
  }
}

// Bytes out of order, past a piece's end or not on a multiple of 4 are
// refused; a piece not yet whole leaves the stage incomplete.
TEST_F(Par2KnownAnswers, MadeDuringTheCopyRefusesBytesOutOfOrder) {
  TRecoveryLayout layout;
  layout.SliceSize = 8192;
  layout.RecoverySlices = 1;
  const std::string bytes(20004, 'x');
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  TRecoveryDuringCopy made(FPieces, layout);
  const TPartBytes bad[] = {{0, 4, data, 8}, {0, 0, data, 20001}, {0, 0, data, 6}, {3, 0, data, 4}};
  for (const TPartBytes& chunk : bad) {
    EXPECT_THROW(made.Take({&chunk, 1}), std::logic_error) << chunk.Part << " " << chunk.Offset << " " << chunk.Size;
  }
  const TPartBytes good{0, 0, data, 8};
  made.Take({&good, 1});
  EXPECT_FALSE(made.Complete());
  layout.RecoverySlices = kRecoveryMemory / 8192 + 1;
  EXPECT_FALSE(TRecoveryDuringCopy::Fits(layout));
  EXPECT_THROW(TRecoveryDuringCopy(FPieces, layout), std::length_error);
}

TEST_F(Par2KnownAnswers, ALaterPassRefusesASourceThatChanged) {
  const TPar2Set set(FPieces, 8192);
  std::vector<TPieceHashes> hashes;
  std::vector<unsigned char> recovery(8192);
  TPassJob job;
  job.Count = 1;
  job.Recovery = recovery.data();
  job.Hashes = &hashes;
  // Each pass opens the source anew (Windows refuses to write a file that
  // is open for reading).
  const auto run = [&](const TPassJob& pass) {
    os::TReadFile source = os::TReadFile::Open(FSourcePath);
    RunRecoveryPass(source, set, pass);
  };
  run(job);
  std::string changed = test::ReadFile(FSourcePath);
  changed[30000] ^= 1;  // in the second piece, past its head
  test::WriteFile(FSourcePath, changed);
  TPassJob later = job;
  later.Hashes = nullptr;
  later.Check = &hashes;
  EXPECT_THROW(run(later), TSourceChanged);
  // A head that changed since the file IDs were made is refused by the first pass too.
  changed[5] ^= 1;
  test::WriteFile(FSourcePath, changed);
  EXPECT_THROW(run(job), TSourceChanged);
}

TEST_F(Par2KnownAnswers, APassStopsWhenAsked) {
  const TPar2Set set(FPieces, 8192);
  os::TReadFile source = os::TReadFile::Open(FSourcePath);
  std::vector<unsigned char> recovery(8192);
  int asked = 0;
  TPassJob job;
  job.Count = 1;
  job.Recovery = recovery.data();
  job.Stopped = [&asked] { return ++asked == 3; };
  EXPECT_THROW(RunRecoveryPass(source, set, job), TRecoveryStopped);
  EXPECT_EQ(asked, 3);
}

TEST(RecoveryPlan, SliceSizesCountsAndLimits) {
  const std::int64_t MiB = std::int64_t{1} << 20;
  struct TRow {
    std::int64_t Source, Piece;
    const char* Amount;
    std::int64_t Slice, PerPiece, Input, Recovery;
  };
  const TRow rows[] = {
      {10 * 1457664 + 5, 1457664, "1", 1457664, 1, 11, 1},
      {1000, 333, "1", 336, 1, 4, 1},                          // rounded up to 4
      {1000, 333, "3", 336, 1, 4, 3},
      {1000, 333, "10", 336, 1, 4, 4},                         // never more than the input
      {737 * 1457664, 1457664, "5%", 1457664, 1, 737, 37},     // ceil(36.85)
      {737 * 1457664, 1457664, "10%", 1457664, 1, 737, 74},
      {3 * 1000, 1000, "5%", 1000, 1, 3, 1},                   // at least one piece
      {150000000, 70 * MiB, "1", 35 * MiB, 2, 5, 2},           // 70 MiB pieces: two slices each
      {64 * MiB * 2, 64 * MiB, "1", 64 * MiB, 1, 2, 1},
      {64 * MiB + 1, 64 * MiB + 1, "1", 32 * MiB + 4, 2, 2, 2},
      {5 * 1024 * MiB, 100 * MiB, "10%", 50 * MiB, 2, 103, 12},
      {737 * 1457664, 1457664, "100%", 1457664, 1, 737, 737},  // every piece: the top of the range
      {737 * 1457664, 1457664, "1%", 1457664, 1, 737, 8},      // ceil(7.37): the bottom
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Source << " in " << row.Piece << " with " << row.Amount);
    const auto layout = PlanRecovery(row.Source, row.Piece, *ParseRecoveryAmount(row.Amount));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->SliceSize, row.Slice);
    EXPECT_EQ(layout->SlicesPerPiece, row.PerPiece);
    EXPECT_EQ(layout->InputSlices, row.Input);
    EXPECT_EQ(layout->RecoverySlices, row.Recovery);
    EXPECT_EQ(layout->SliceSize % 4, 0);
    EXPECT_LE(layout->SliceSize, kMaxSliceSize);
  }
  EXPECT_FALSE(PlanRecovery(0, 100, {TRecoveryAmount::TKind::Pieces, 1}));
  EXPECT_FALSE(PlanRecovery(100, 10, {}));
  // 32768 input slices is PAR2's limit, one more is past it.
  EXPECT_TRUE(FitsPar2(*PlanRecovery(32768, 1, {TRecoveryAmount::TKind::Pieces, 1})));
  EXPECT_FALSE(FitsPar2(*PlanRecovery(32769, 1, {TRecoveryAmount::TKind::Pieces, 1})));
  for (const char* bad : {"", "0", "-1", "%", "0%", "101%", "1.5", "x", "3 "}) {
    EXPECT_FALSE(ParseRecoveryAmount(bad)) << bad;
  }
  // Both ends of the percentages are taken, as tavrin-cli --help says.
  EXPECT_EQ(ParseRecoveryAmount("100%"), (TRecoveryAmount{TRecoveryAmount::TKind::Percent, 100}));
  EXPECT_EQ(ParseRecoveryAmount("1%"), (TRecoveryAmount{TRecoveryAmount::TKind::Percent, 1}));
}

TEST(RecoveryPlan, FileNamesAndSizesAsPar2cmdlineNamesThem) {
  const auto names = [](std::int64_t pieceSize, std::int64_t sliceSize, std::int64_t count) {
    TRecoveryLayout layout;
    layout.SliceSize = sliceSize;
    layout.RecoverySlices = count;
    std::vector<std::string> result;
    for (const TRecoveryFile& file : PlanRecoveryFiles(layout, pieceSize, 1000, "movie")) result.push_back(file.Name);
    return result;
  };
  // Small slices: one file holds all (vol0+9, vol00+10, vol000+100).
  EXPECT_EQ(names(1 << 30, 4, 9), std::vector<std::string>{"movie.vol0+9.par2"});
  EXPECT_EQ(names(1 << 30, 4, 10), std::vector<std::string>{"movie.vol00+10.par2"});
  EXPECT_EQ(names(1 << 30, 4, 100), std::vector<std::string>{"movie.vol000+100.par2"});
  // A slice as large as the piece: one a file, the first exponent padded
  // to the digits of the count.
  const std::vector<std::string> twelve = names(1457664, 1457664, 12);
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve.front(), "movie.vol00+1.par2");
  EXPECT_EQ(twelve.back(), "movie.vol11+1.par2");
  // Three slices of a quarter piece a file (four would pass the piece's
  // size with the packets); the last file takes the rest.
  EXPECT_EQ(names(4000 + 1000, 1000, 7),
            (std::vector<std::string>{"movie.vol0+3.par2", "movie.vol3+3.par2", "movie.vol6+1.par2"}));
  EXPECT_TRUE(IsRecoveryFileOf("movie.vol00+10.par2", "movie"));
  for (const char* other : {"movie.par2", "movie.vol+1.par2", "movie.volx+1.par2", "movie2.vol0+1.par2",
                            "movie.vol0+1.par2.bak", "movie.vol0-1.par2"}) {
    EXPECT_FALSE(IsRecoveryFileOf(other, "movie")) << other;
  }
}

}  // namespace
}  // namespace tavrin::recovery
