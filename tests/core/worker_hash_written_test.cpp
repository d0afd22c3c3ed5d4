// The checksum files name the bytes that the pieces and the joined file hold,
// whatever happens to the files they came from between a copy and its
// hashing: a source changed after a piece was copied, a damaged piece put
// right after its copy into the join, and on XFS with reflink, pieces cloned
// from their source, whose change sends the hashing to the pieces themselves.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumFiles.h"
#include "hashing/Hashes.h"
#include "support/Mount.h"
#include "support/Scratch.h"
#include "support/Shell.h"
#include "support/ScriptedView.h"
#include "support/WorkerRuns.h"

namespace tavrin {
namespace {

using test::ErrorBox;
using test::Floppy;
using test::MakeBytes;
using test::RunQuietIn;
using test::ReadFile;
using test::WriteFile;
using ::testing::Contains;

// Writes `bytes` over the file at `offset`, in place (a reader meanwhile never
// sees it shorter).
void Overwrite(const std::string& path, std::int64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// An old modification time: a write from now on sets another, whatever the
// clock's tick.
void Age(const std::string& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

// Whether every extent of the file is shared with another file (FIEMAP).
bool SharesAllExtents(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr unsigned Count = 32;
  std::vector<char> room(sizeof(fiemap) + Count * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(room.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = Count;
  const bool asked = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
  ::close(fd);
  if (!asked || map->fm_mapped_extents == 0) return false;
  for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
    if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0) return false;
  }
  return true;
}

// The sum the checksum file gives for `name`.
std::string ListedSum(const std::string& sha256File, const std::string& name) {
  for (const TSha256Entry& entry : ParseSha256File(ReadFile(sha256File)).Entries) {
    if (entry.Name == name) return entry.Hex;
  }
  return "<not listed>";
}

std::string Sha256HexOf(const std::string& bytes) { return Sha256Hex(Sha256Of(bytes)); }

class HashWritten : public ::testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directory(Dest); }
  void Fresh() {
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    WriteFile(Source, Bytes);
    Age(Source);
  }

  test::TScratch Scratch;
  const std::string Dest = Scratch / "out";
  const std::string Source = Scratch / "data.bin";
  const std::string Bytes = MakeBytes(3000000, 21);
  test::TWorkerRuns<> Runs;
};

const std::pair<const char*, os::TCopyWay> Ways[] = {
    {"the kernel's copy, read back", os::TCopyWay::Kernel},
    {"through the program's buffer", os::TCopyWay::Buffer},
};

// The middle piece's range of the source is rewritten once the piece has
// been copied and before it is hashed: its line still names the piece's bytes.
TEST_F(HashWritten, ASourceChangedAfterAPieceIsCopiedIsNotWhatItsSumNames) {
  const std::string changed = MakeBytes(Floppy, 77);
  for (const auto& [label, way] : Ways) {
    SCOPED_TRACE(label);
    Fresh();
    auto worker = Runs.NewSplit(Source, Floppy, Dest);
    worker->FChecksums = true;
    worker->FCopyWay = way;
    worker->FChecksumOptions.BeforeHashing = [&](std::int64_t part) {
      if (part == 1) Overwrite(Source, Floppy, changed);
    };
    ASSERT_TRUE(Runs.Run(*worker));
    EXPECT_TRUE(worker->FSucceeded);
    const std::string piece = ReadFile(Dest + "/data.001");
    EXPECT_EQ(piece.substr(0, 4096), Bytes.substr(Floppy, 4096)) << "the change came before the copy";
    EXPECT_EQ(ListedSum(Dest + "/data.sha256", "data.001"), Sha256HexOf(piece));
    EXPECT_NE(ListedSum(Dest + "/data.sha256", "data.001"), Sha256HexOf(changed));
    EXPECT_EQ(RunQuietIn(Dest, "sha256sum -c data.sha256"), 0);
  }
}

// A damaged piece put right on disk after the join copied it and before its
// hashing: the join judges the bytes it wrote (the block it wrote from, or
// those bytes read back from the joined file), names the piece and joins
// nothing.
TEST_F(HashWritten, APiecePutRightAfterItsCopyIntoTheJoinIsStillNamedDamaged) {
  const std::string target = Scratch / "joined";
  Fresh();
  auto split = Runs.NewSplit(Source, Floppy, Dest);
  split->FChecksums = true;
  ASSERT_TRUE(Runs.Run(*split));
  ASSERT_TRUE(split->FSucceeded);
  const std::string piece = Dest + "/data.001";
  const std::string good = ReadFile(piece);
  std::string damaged = good.substr(0, 4096);
  damaged[10] = static_cast<char>(damaged[10] ^ 0x40);
  Overwrite(piece, 0, damaged);
  Runs.View.Log.clear();
  auto join = Runs.NewJoin({Dest + "/data.000", piece, Dest + "/data.002"}, target);
  join->FChecksumOptions.BeforeHashing = [&](std::int64_t part) {
    if (part == 1) Overwrite(piece, 0, good.substr(0, 4096));
  };
  ASSERT_TRUE(Runs.Run(*join));
  EXPECT_FALSE(join->FSucceeded);
  EXPECT_THAT(Runs.View.Log, Contains(ErrorBox(DamageReportText({"data.001"}, {}))));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(ReadFile(piece), good) << "the piece was not put right: the test proved nothing";
}

// On XFS with reflink the pieces share the source's extents and their sums
// come from the source's ranges; a range rewritten after its piece was cloned
// sends the hashing to that piece, whose line then names the piece's bytes.
TEST_F(HashWritten, OnXfsClonedPiecesAreHashedFromThemselvesOnceTheSourceChanged) {
  std::string why;
  const auto mount = test::TMount::NewImage(Scratch / "xfs.img", "xfs", 320, Scratch / "xfs", "", why);
  if (!mount) GTEST_SKIP() << why;
  const std::string folder = mount->Folder();
  const std::string source = folder + "/data.bin";
  constexpr std::int64_t PieceSize = 65536;  // on the file system's blocks: cloned
  const std::string bytes = MakeBytes(3 * PieceSize + 1000, 5);
  const std::string changed = MakeBytes(PieceSize, 6);
  WriteFile(source, bytes);
  Age(source);
  auto worker = Runs.NewSplit(source, PieceSize, folder);
  worker->FChecksums = true;
  worker->FChecksumOptions.BeforeHashing = [&](std::int64_t part) {
    if (part == 2) Overwrite(source, 2 * PieceSize, changed);
  };
  ASSERT_TRUE(Runs.Run(*worker));
  EXPECT_TRUE(worker->FSucceeded);
  EXPECT_TRUE(SharesAllExtents(folder + "/data.000")) << "not cloned: the fallback was not tested";
  const std::string piece = ReadFile(folder + "/data.002");
  EXPECT_EQ(piece, bytes.substr(2 * PieceSize, PieceSize));
  EXPECT_EQ(ListedSum(folder + "/data.sha256", "data.002"), Sha256HexOf(piece));
  EXPECT_NE(ListedSum(folder + "/data.sha256", "data.002"), Sha256HexOf(changed));
  EXPECT_EQ(RunQuietIn(folder, "sha256sum -c data.sha256"), 0);
  // The whole file's CRC-32 is of the pieces too.
  TCrc32 crc;
  crc.Update(bytes);
  EXPECT_EQ(ParseCrcFile(ReadFile(folder + "/data.crc")).Crc32, crc.Value());
}

}  // namespace
}  // namespace tavrin
