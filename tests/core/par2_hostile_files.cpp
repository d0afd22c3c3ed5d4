// par2-hostile FOLDER: writes the hostile PAR2 sets that the recovery
// reader was measured on, each in a folder of its own under FOLDER, with
// its pieces (s.000 ...), so that `tavrin-cli verify` (or par2cmdline) can
// be timed on them:
//
//   slice30/   a slice of 2^30 bytes over a piece of 3,000 bytes
//   slice40/   the same with 2^40
//   magic/     4 MiB of repeated packet magic before the set's packets
//   claims/    8 MiB of recovery headers, each claiming the rest of the file
//   solve512/  512 lost slices of 4 bytes and 512 recovery slices (one piece
//              of two deleted): the most verify solves
//   solve2048/ the same with 2,048
//
// The packets are made by the tests' own writer (support/Par2Writer.h),
// which par2cmdline verifies and repairs from (recovery_writer_test).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "recovery/Par2Packets.h"
#include "support/Par2Writer.h"
#include "support/Scratch.h"

using tavrin::test::MakeBytes;
using tavrin::test::TPar2Member;
using tavrin::test::TPar2Writer;
using tavrin::test::WriteFile;
namespace recovery = tavrin::recovery;

namespace {

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string Folder(const std::string& root, const std::string& name) {
  const std::string folder = root + "/" + name;
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<TPar2Member> Pieces(const std::string& folder, int count, std::int64_t size) {
  std::vector<TPar2Member> pieces;
  for (int i = 0; i < count; ++i) {
    pieces.push_back({"s.00" + std::to_string(i), MakeBytes(size, 100 + static_cast<unsigned>(i))});
    WriteFile(folder + "/" + pieces.back().Name, pieces.back().Bytes);
  }
  return pieces;
}

// The set of one piece with a slice of 2^`bits` bytes: the description and
// slice checksums of the piece (those of a slice of its own size stand in
// for the padded slice's, which no one could make here).
void LargeSlice(const std::string& root, int bits) {
  const std::string folder = Folder(root, "slice" + std::to_string(bits));
  const TPar2Writer small(Pieces(folder, 1, 3000), 3000);
  recovery::TMainPacket main;
  main.SliceSize = std::uint64_t{1} << bits;
  main.RecoveryFileIds = {small.FileId(0)};
  const recovery::TPar2Hash setId = recovery::RecoverySetIdOf(main);
  std::string file = Text(recovery::MakePacket(setId, recovery::kMainPacketType, recovery::MainBody(main)));
  for (const std::string& packet : {small.Description(0), small.SliceSums(0)}) {
    recovery::TPacketType type{};
    std::copy_n(packet.begin() + 48, 16, type.begin());
    file += Text(recovery::MakePacket(setId, type, Bytes(packet.substr(recovery::kPacketHeaderSize))));
  }
  WriteFile(folder + "/s.par2", file);
}

void RepeatedMagic(const std::string& root) {
  const std::string folder = Folder(root, "magic");
  const TPar2Writer writer(Pieces(folder, 2, 3000), 3000);
  const std::string magic(reinterpret_cast<const char*>(recovery::kPacketMagic.data()), recovery::kPacketMagic.size());
  std::string file;
  while (file.size() < (std::size_t{4} << 20)) file += magic;
  WriteFile(folder + "/s.par2", file + writer.Critical() + writer.Recovery(0));
}

void LongClaims(const std::string& root) {
  const std::string folder = Folder(root, "claims");
  const TPar2Writer writer(Pieces(folder, 2, 3000), 3000);
  const std::string real = writer.Critical() + writer.Recovery(0);
  const std::size_t count = (std::size_t{8} << 20) / 64;
  const std::size_t total = count * 64 + real.size();
  const std::string head = writer.RecoveryWith(0, Bytes(std::string(100, 'x'))).substr(0, 64);
  std::string file;
  for (std::size_t i = 0; i < count; ++i) {
    std::string header = head;
    const std::uint64_t length = total - i * 64;
    for (int b = 0; b < 8; ++b) header[static_cast<std::size_t>(8 + b)] = static_cast<char>(length >> (8 * b));
    file += header;
  }
  WriteFile(folder + "/s.par2", file + real);
}

void ManyLost(const std::string& root, std::uint32_t lost) {
  const std::string folder = Folder(root, "solve" + std::to_string(lost));
  const TPar2Writer writer(Pieces(folder, 2, lost * 4), 4);
  std::string volume = writer.Critical();
  for (std::uint32_t e = 0; e < lost; ++e) volume += writer.Recovery(e);
  WriteFile(folder + "/s.par2", volume);
  std::filesystem::remove(folder + "/" + writer.Files()[1].Name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: par2-hostile FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  LargeSlice(root, 30);
  LargeSlice(root, 40);
  RepeatedMagic(root);
  LongClaims(root);
  ManyLost(root, 512);
  ManyLost(root, 2048);
  return 0;
}
