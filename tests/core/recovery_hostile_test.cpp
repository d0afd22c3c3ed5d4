// PAR2 files a reader must survive, made packet by packet
// (support/Par2Writer.h): names that are no piece of the set, a name with a
// zero byte, one name or one file twice, descriptions and recovery slices
// that disagree, another split's set beside the pieces' own and two that
// match equally, a slice size far past the data, headers repeated or
// claiming the rest of the file. Each is read as what it is, never as
// another file; the costs are bounded by the bytes read (their figures are
// measured outside the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "checks/RecoveryAssess.h"
#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"
#include "recovery/ParNames.h"
#include "recovery/SetCheck.h"
#include "recovery/SetChoice.h"
#include "recovery/Solve.h"
#include "support/Par2Writer.h"
#include "support/Scratch.h"

namespace tavrin::recovery {
namespace {

using test::MakeBytes;
using test::ReadFile;
using test::TPar2Member;
using test::TPar2Writer;
using test::TScratch;
using test::WriteFile;

using namespace std::string_literals;

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

void Flip(const std::string& path, std::size_t at) {
  std::string bytes = ReadFile(path);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  WriteFile(path, bytes);
}

// The packet `packet` (of any set) made again as a packet of set `setId`.
std::string Repacked(const TPar2Hash& setId, const std::string& packet) {
  TPacketType type{};
  std::copy_n(packet.begin() + 48, 16, type.begin());
  return Text(MakePacket(setId, type, Bytes(packet.substr(kPacketHeaderSize))));
}

// A main packet of `sliceSize` listing `ids`, and its set ID.
std::pair<std::string, TPar2Hash> MainPacket(std::uint64_t sliceSize, std::vector<TPar2Hash> ids) {
  TMainPacket main;
  main.SliceSize = sliceSize;
  main.RecoveryFileIds = std::move(ids);
  const TPar2Hash setId = RecoverySetIdOf(main);
  return {Text(MakePacket(setId, kMainPacketType, MainBody(main))), setId};
}

// Pieces s.000 ... s.(count-1) of `size` bytes on disk and as members.
std::vector<TPar2Member> MakePieces(const TScratch& scratch, int count, std::size_t size, unsigned seed,
                                    const std::string& stem = "s") {
  std::vector<TPar2Member> pieces;
  for (int i = 0; i < count; ++i) {
    const std::string name = stem + ".00" + std::to_string(i);
    pieces.push_back({name, MakeBytes(static_cast<std::int64_t>(size), seed + static_cast<unsigned>(i))});
    WriteFile(scratch / name, pieces.back().Bytes);
  }
  return pieces;
}

TParSet Read(const TScratch& scratch, const std::string& stem = "s") {
  return ReadParSet(ParFilesOfSet(scratch / stem), scratch / stem);
}

// ---- Names ------------------------------------------------------------------

// Only STEM.NNN of the pieces' stem is a piece of the set: a set that names
// anything else can't be used, and says which name.
TEST(RecoveryHostile, ANameThatIsNoPieceMakesTheSetUnusable) {
  const std::string names[] = {"s.sha256", "s.crc", "s.sh", "s.par2", "s.vol0+1.par2", "t.000",
                               "../s.000", "sub/s.000", "s.01", "s.000x", "S.000"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TScratch scratch;
    std::vector<TPar2Member> files = MakePieces(scratch, 2, 100, 1);
    files.push_back({name, "bytes of another file"});
    const TPar2Writer writer(files, 100);
    WriteFile(scratch / "s.par2", writer.Critical() + writer.Recovery(0));
    const TParSet set = Read(scratch);
    EXPECT_TRUE(set.Complete());
    EXPECT_EQ(set.Flaw.Kind, TSetFlaw::TKind::NotAPiece);
    EXPECT_EQ(set.Flaw.Name, name);
    EXPECT_FALSE(set.Usable());
  }
  EXPECT_TRUE(IsPieceNameOf("s.000", "s"));
  EXPECT_TRUE(IsPieceNameOf("video.mp4.1234", "video.mp4"));
  EXPECT_FALSE(IsPieceNameOf("s.0000000000000000000", "s"));  // 19 digits
}

// Zeros after a name are its padding; a zero followed by any other byte
// makes the description no description (read up to the zero, it would be
// another file), and the set lacks it.
TEST(RecoveryHostile, ZerosInANameArePaddingOnlyAtItsEnd) {
  TScratch scratch;
  std::vector<TPar2Member> files = MakePieces(scratch, 2, 100, 2);
  files[1].Name = "s.001\0\0\0\0\0\0\0"s;  // past the padding to a multiple of 4
  const TPar2Writer padded(files, 100);
  WriteFile(scratch / "s.par2", padded.Critical());
  TParSet set = Read(scratch);
  ASSERT_TRUE(set.Usable());
  EXPECT_TRUE(std::any_of(set.Files.begin(), set.Files.end(), [](const TSourceFile& f) { return f.Name == "s.001"; }));

  files[1].Name = "s.001\0evil"s;
  const TPar2Writer evil(files, 100);
  WriteFile(scratch / "s.par2", evil.Critical());
  set = Read(scratch);
  EXPECT_FALSE(set.Complete());
  EXPECT_GE(set.DamagedPackets, 1);
  EXPECT_FALSE(ParseFileDescriptionBody(Bytes(evil.Description(0).substr(64))) &&
               ParseFileDescriptionBody(Bytes(evil.Description(1).substr(64))));
}

// Two files of one name (different file IDs): the set can't be used. Copies
// of one description (every volume repeats it) are one.
TEST(RecoveryHostile, OneNameTwiceMakesTheSetUnusable) {
  TScratch scratch;
  std::vector<TPar2Member> files = MakePieces(scratch, 2, 100, 3);
  const TPar2Writer copies(files, 100);
  WriteFile(scratch / "s.par2", copies.Critical());
  WriteFile(scratch / "s.vol0+1.par2", copies.Critical() + copies.Recovery(0));
  EXPECT_TRUE(Read(scratch).Usable());

  files.push_back({"s.001", "other bytes under the same name"});
  const TPar2Writer twice(files, 100);
  WriteFile(scratch / "s.par2", twice.Critical());
  WriteFile(scratch / "s.vol0+1.par2", twice.Critical() + twice.Recovery(0));
  const TParSet set = Read(scratch);
  EXPECT_EQ(set.Flaw.Kind, TSetFlaw::TKind::NameTwice);
  EXPECT_EQ(set.Flaw.Name, "s.001");
  EXPECT_FALSE(set.Usable());
}

// Packets that are whole but disagree leave no way to tell which is the
// set's: one file ID listed twice, two descriptions of one ID, two slice
// checksum packets of one ID.
TEST(RecoveryHostile, PacketsThatDisagreeMakeTheSetUnusable) {
  TScratch scratch;
  const std::vector<TPar2Member> files = MakePieces(scratch, 2, 100, 4);
  const TPar2Writer writer(files, 100);

  const auto [doubled, doubledId] = MainPacket(100, {writer.FileId(0), writer.FileId(0), writer.FileId(1)});
  std::string doubledSet = doubled;
  for (std::size_t i = 0; i < 2; ++i)
    doubledSet += Repacked(doubledId, writer.Description(i)) + Repacked(doubledId, writer.SliceSums(i));
  TFileDescriptionPacket other;
  other.FileId = writer.FileId(0);
  other.Name = writer.Files()[0].Name;
  other.Length = 100;
  TSliceChecksumPacket otherSums;
  otherSums.FileId = writer.FileId(0);
  otherSums.Slices = {{}};
  const struct {
    const char* Name;
    std::string Packets;
    TSetFlaw::TKind Flaw;
  } cases[] = {
      {"a file twice in the main packet", doubledSet, TSetFlaw::TKind::FileTwice},
      {"two descriptions of one file", writer.Critical() + writer.Packet(kFileDescriptionPacketType, FileDescriptionBody(other)),
       TSetFlaw::TKind::DescriptionsDiffer},
      {"two slice checksums of one file",
       writer.Critical() + writer.Packet(kSliceChecksumPacketType, SliceChecksumBody(otherSums)),
       TSetFlaw::TKind::SliceSumsDiffer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch / "s.par2", c.Packets);
    const TParSet set = Read(scratch);
    EXPECT_EQ(set.Flaw.Kind, c.Flaw);
    EXPECT_FALSE(set.Usable());
  }
}

// Of two packets of one exponent, a damaged one is passed over wherever it
// stands and the whole one used; two whole ones that differ refuse the
// set; copies of one are one.
TEST(RecoveryHostile, TwoRecoverySlicesOfOneExponent) {
  TScratch scratch;
  const std::vector<TPar2Member> files = MakePieces(scratch, 2, 100, 5);
  const TPar2Writer writer(files, 100);
  const std::string good = writer.Recovery(0);
  std::string damaged = good;
  damaged[100] = static_cast<char>(damaged[100] ^ 1);
  const std::string other = writer.RecoveryWith(0, Bytes(std::string(100, 'z')));
  const struct {
    const char* Name;
    std::string Volume;
    bool Usable;
    std::size_t Recovery;
  } cases[] = {
      {"damaged, then whole", damaged + good, true, 1},
      {"whole, then damaged", good + damaged, true, 1},
      {"two copies", good + good, true, 1},
      {"two whole that differ", other + good, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(scratch / "s.par2", writer.Critical());
    WriteFile(scratch / "s.vol0+1.par2", c.Volume);
    const TParSet set = Read(scratch);
    EXPECT_EQ(set.Usable(), c.Usable);
    EXPECT_EQ(set.Recovery.size(), c.Recovery);
    if (!c.Usable) {
      EXPECT_EQ(set.Flaw.Kind, TSetFlaw::TKind::RecoveryDiffers);
      EXPECT_EQ(set.Flaw.Exponent, 0u);
    } else {
      const std::string data = ReadFile(set.Recovery[0].Path).substr(static_cast<std::size_t>(set.Recovery[0].Offset), 100);
      EXPECT_TRUE(data == good.substr(kRecoveryDataOffset));
    }
  }
}

// ---- Which set ------------------------------------------------------------------

// Another split under the same stem, with more recovery slices, beside the
// pieces' own set: the set whose descriptions match the pieces on disk is
// taken, and the other's file is named.
TEST(RecoveryHostile, ThePiecesOwnSetIsTaken) {
  TScratch scratch;
  const std::vector<TPar2Member> own = MakePieces(scratch, 3, 200, 6);
  const TPar2Writer ours(own, 200);
  WriteFile(scratch / "s.par2", ours.Critical());
  WriteFile(scratch / "s.vol0+1.par2", ours.Critical() + ours.Recovery(0));
  TScratch elsewhere;
  const TPar2Writer theirs(MakePieces(elsewhere, 3, 200, 60), 200);
  WriteFile(scratch / "s.vol7+3.par2", theirs.Critical() + theirs.Recovery(7) + theirs.Recovery(8) + theirs.Recovery(9));

  TParSet set = Read(scratch);
  ASSERT_TRUE(set.Usable());
  EXPECT_EQ(set.SetId, ours.SetId());
  EXPECT_EQ(set.Recovery.size(), 1u);
  EXPECT_EQ(set.OtherSets, std::vector<std::string>{scratch / "s.vol7+3.par2"});

  // A damaged piece still matches by its first 16 KiB and its name.
  Flip(scratch / "s.001", 150);
  set = Read(scratch);
  EXPECT_EQ(set.SetId, ours.SetId());
}

// Two complete sets that match the pieces equally: the one in STEM.par2 wins
// over one only in volumes; between volumes it is a conflict, and both are
// named.
TEST(RecoveryHostile, ATieIsAConflictUnlessTheIndexDecides) {
  TScratch scratch;
  const std::vector<TPar2Member> pieces = MakePieces(scratch, 2, 400, 7);
  const TPar2Writer bySlices(pieces, 100), byPieces(pieces, 400);
  WriteFile(scratch / "s.par2", byPieces.Critical());
  WriteFile(scratch / "s.vol0+2.par2", bySlices.Critical() + bySlices.Recovery(0) + bySlices.Recovery(1));
  TParSet set = Read(scratch);
  ASSERT_TRUE(set.Usable());
  EXPECT_EQ(set.SetId, byPieces.SetId());

  std::filesystem::remove(scratch / "s.par2");
  WriteFile(scratch / "s.vol0+1.par2", byPieces.Critical() + byPieces.Recovery(0));
  set = Read(scratch);
  EXPECT_FALSE(set.Usable());
  EXPECT_EQ(set.Tied, (std::vector<std::string>{scratch / "s.vol0+1.par2", scratch / "s.vol0+2.par2"}));
}

// ---- Costs bounded by what is read ---------------------------------------------

// A slice of 2^40 bytes over a piece of 3,000: the piece is checked by its
// own MD5, never by hashing the padding, and without a recovery packet of
// that size nothing can be rebuilt.
TEST(RecoveryHostile, ASliceFarLargerThanItsFileIsCheckedByTheFile) {
  TScratch scratch;
  const std::vector<TPar2Member> pieces = MakePieces(scratch, 1, 3000, 8);
  // The slice checksums of a 2^40-byte slice can't be made here: those of
  // the file stand in, which only a check that hashes the padding reads.
  const TPar2Writer small(pieces, 3000);
  const auto [main, setId] = MainPacket(std::uint64_t{1} << 40, {small.FileId(0)});
  const std::string file = main + Repacked(setId, small.Description(0)) + Repacked(setId, small.SliceSums(0));
  WriteFile(scratch / "s.par2", file);
  const TParSet set = Read(scratch);
  ASSERT_TRUE(set.Usable());
  EXPECT_EQ(set.SliceSize, std::int64_t{1} << 40);
  std::int64_t read = 0;
  TCheckPorts ports;
  ports.Progress = [&](std::int64_t bytes) { read += bytes; };
  std::optional<TSetCheck> check = CheckSet(set, scratch.Path() + "/", ports);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Files[0].State, TFileState::Intact);
  EXPECT_EQ(read, 3000);
  Flip(scratch / "s.000", 2999);
  check = CheckSet(set, scratch.Path() + "/");
  EXPECT_EQ(check->Files[0].State, TFileState::Damaged);
  EXPECT_EQ(check->Lost.size(), 1u);
  EXPECT_TRUE(set.Recovery.empty());
}

// Megabytes of repeated packet magic, and recovery headers that each claim
// the rest of the file, before the real packets: the set is still found
// (one forward pass; its cost is measured outside the tests).
TEST(RecoveryHostile, RepeatedMagicAndLongHeadersHideNothing) {
  TScratch scratch;
  const std::vector<TPar2Member> pieces = MakePieces(scratch, 2, 300, 9);
  const TPar2Writer writer(pieces, 300);
  const std::string real = writer.Critical() + writer.Recovery(0);
  std::string magic(reinterpret_cast<const char*>(kPacketMagic.data()), kPacketMagic.size());
  std::string repeated;
  for (int i = 0; i < 1 << 16; ++i) repeated += magic;  // 512 KiB
  // A recovery header every 64 bytes claiming all that follows, or a
  // little less each time (so that each new one claims the nearest end).
  const std::size_t count = 4096;
  const std::size_t total = count * 64 + real.size();
  const auto claims = [&](std::size_t shorter) {
    std::string headers;
    for (std::size_t i = 0; i < count; ++i) {
      std::string header = writer.RecoveryWith(0, Bytes(std::string(100, 'x'))).substr(0, 64);
      const std::uint64_t length = total - i * 64 - i * shorter;
      for (int b = 0; b < 8; ++b) header[static_cast<std::size_t>(8 + b)] = static_cast<char>(length >> (8 * b));
      headers += header;
    }
    return headers;
  };
  for (const std::string& before : {repeated, claims(0), claims(4)}) {
    WriteFile(scratch / "s.par2", before + real);
    const TParSet set = Read(scratch);
    ASSERT_TRUE(set.Usable());
    EXPECT_EQ(set.Recovery.size(), 1u);
    EXPECT_GE(set.DamagedPackets, 1);
  }
  // A length past the file's end is damage, and what follows is read.
  std::string tooLong = writer.Main();
  tooLong[15] = '\x7f';
  WriteFile(scratch / "s.par2", tooLong + real);
  EXPECT_TRUE(Read(scratch).Usable());
}

// Many packets in one read of the file (40 files, 81 packets in a few KiB):
// each is found.
TEST(RecoveryHostile, ManySmallPacketsAreAllFound) {
  TScratch scratch;
  std::vector<TPar2Member> pieces;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "s." + std::string(i < 10 ? "00" : "0") + std::to_string(i);
    pieces.push_back({name, MakeBytes(8, static_cast<unsigned>(i))});
    WriteFile(scratch / name, pieces.back().Bytes);
  }
  const TPar2Writer writer(pieces, 8);
  WriteFile(scratch / "s.par2", writer.Critical());
  const TParSet set = Read(scratch);
  ASSERT_TRUE(set.Usable());
  EXPECT_EQ(set.Files.size(), 40u);
  EXPECT_EQ(set.DamagedPackets, 0);
}

// ---- The solve ---------------------------------------------------------------------

// Two recovery slices for two lost slices whose constants make them
// dependent (input slices 0 and 2: 2 and 2^4, whose ratio has order 21845):
// enough by count, one more needed.
TEST(RecoveryHostile, ASingularChoiceNeedsOneMore) {
  TScratch scratch;
  const std::vector<TPar2Member> pieces = MakePieces(scratch, 3, 100, 10);
  const TPar2Writer writer(pieces, 100);
  WriteFile(scratch / "s.par2", writer.Critical());
  WriteFile(scratch / "s.vol0+2.par2", writer.Critical() + writer.Recovery(0) + writer.Recovery(21845));
  std::filesystem::remove(scratch / writer.Files()[0].Name);
  std::filesystem::remove(scratch / writer.Files()[2].Name);
  const std::optional<TRecoveryAssessment> a = AssessRecovery(scratch / "s", {});
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Kind, TRecoveryAssessment::TKind::Checked);
  EXPECT_EQ(a->Check.Lost, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(a->Check.MoreNeeded(), 0u);
  EXPECT_FALSE(a->Rebuildable);
  EXPECT_EQ(a->MoreNeeded, 1u);
  EXPECT_EQ(JudgeRepair(*a, scratch / "s").Kind, TRepairVerdict::TKind::NotEnough);
}

// More lost slices than an answer at once solves: Rebuildable from the
// counts, said so; solved when asked to, and a stop between rows ends it.
TEST(RecoveryHostile, ManyLostSlicesAreJudgedByCountThenSolved) {
  TScratch scratch;
  const std::size_t lost = MaxSolvedAtOnce + 88;
  std::vector<TPar2Member> pieces = MakePieces(scratch, 2, lost * 4, 11);
  const TPar2Writer writer(pieces, 4);
  std::string volume = writer.Critical();
  for (std::uint32_t e = 0; e < lost; ++e) volume += writer.Recovery(e);
  WriteFile(scratch / "s.par2", writer.Critical());
  WriteFile(scratch / "s.vol0+1.par2", volume);
  std::filesystem::remove(scratch / "s.001");

  std::optional<TRecoveryAssessment> a = AssessRecovery(scratch / "s", {}, MaxSolvedAtOnce);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Check.Lost.size(), lost);
  EXPECT_TRUE(a->Rebuildable);
  EXPECT_TRUE(a->ByCount);
  EXPECT_FALSE(a->Solution);

  a = AssessRecovery(scratch / "s", {});
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->Rebuildable);
  EXPECT_FALSE(a->ByCount);
  ASSERT_TRUE(a->Solution);
  EXPECT_EQ(a->Solution->Exponents.size(), lost);

  std::vector<std::uint16_t> exponents;
  for (std::uint16_t e = 0; e < lost; ++e) exponents.push_back(e);
  int rows = 0;
  EXPECT_EQ(Solve(a->Check.Lost, exponents, [&] { return ++rows > 10; }).Kind, TSolveResult::TKind::Stopped);
}

// ---- The order of file IDs -----------------------------------------------------------

// File IDs are 128-bit little-endian numbers: byte 15 decides first. IDs
// that differ in both their first and their last byte sort by the last.
TEST(RecoveryHostile, FileIdsSortAsLittleEndianNumbers) {
  const auto id = [](unsigned char first, unsigned char last) {
    TPar2Hash h{};
    h[0] = first;
    h[15] = last;
    return h;
  };
  const struct {
    TPar2Hash A, B;
    bool Less;
  } rows[] = {
      {id(0x01, 0x02), id(0x02, 0x01), false},
      {id(0x02, 0x01), id(0x01, 0x02), true},
      {id(0xFF, 0x00), id(0x00, 0x01), true},
      {id(0x00, 0x01), id(0x01, 0x01), true},
      {id(0x05, 0x05), id(0x05, 0x05), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.A[0]) << "/" << int(row.A[15]) << " < " << int(row.B[0]) << "/"
                                    << int(row.B[15]));
    EXPECT_EQ(FileIdLess(row.A, row.B), row.Less);
  }
}

}  // namespace
}  // namespace tavrin::recovery
