/*
 * Checks the split-size side of piece planning: the three preset sizes with their menu and status
 * texts, and the status text of any other size. It checks the conversion between a byte size and
 * the number-and-unit pair a dialog edits, in both directions, and how many pieces a file makes at
 * a given piece size. It also checks how each piece is named from its source path and index.
 */
#include "split/PiecePlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavrin {
namespace {

// Binary units: KB is 1024 bytes and MB is 1024 KB, the divisors the rank tests below rely on.
constexpr std::int64_t KB = 1024;
constexpr std::int64_t MB = 1024 * 1024;

TEST(PiecePlan, PresetsAndTheirTexts) {
  struct TRow {
    std::int64_t Size;
    const char* Caption;
    const char* Status;
  };
  // The menu captions carry '&' before their access-key character and the status texts have none;
  // PresetIndex finds each size at its position, and SplitSizeText gives the preset's status text.
  const TRow rows[] = {
      {1457664, "2HD(1.&44MB)", "分割サイズ : 2HD(1.44MB)"},
      {1250304, "2HD(1.&25MB)", "分割サイズ : 2HD(1.25MB)"},
      {730112, "2DD(&720KB)", "分割サイズ : 2DD(720KB)"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].Caption);
    EXPECT_EQ(Presets[i].Size, rows[i].Size);
    EXPECT_STREQ(Presets[i].MenuCaption, rows[i].Caption);
    EXPECT_STREQ(Presets[i].StatusText, rows[i].Status);
    EXPECT_EQ(PresetIndex(rows[i].Size), static_cast<int>(i));
    EXPECT_EQ(SplitSizeText(rows[i].Size), rows[i].Status);
  }
  EXPECT_EQ(DefaultSplitSize, Presets[0].Size);
  EXPECT_STREQ(UnitNames[0], "ﾊﾞｲﾄ");
  EXPECT_STREQ(UnitNames[1], "KB");
  EXPECT_STREQ(UnitNames[2], "MB");
}

TEST(PiecePlan, CustomSizeText) {
  struct TRow {
    std::int64_t Size;
    const char* Text;
  };
  // None of these matches a preset exactly, so PresetIndex gives -1 and each text shows the byte
  // count grouped by commas.
  const TRow rows[] = {
      {1457152, "分割サイズ : 1,457,152バイト"},
      {1474560, "分割サイズ : 1,474,560バイト"},  // the "real" 1.44 MB is no preset
      {1, "分割サイズ : 1バイト"},
      {32767 * MB, "分割サイズ : 34,358,689,792バイト"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PresetIndex(row.Size), -1) << row.Size;
    EXPECT_EQ(SplitSizeText(row.Size), row.Text) << row.Size;
  }
}

TEST(PiecePlan, SizeToRank) {
  struct TRow {
    std::int64_t Size;
    TRank Rank;
  };
  // A rank picks the smallest unit whose whole number fits in 32767, dropping any remainder. 32768
  // bytes is 32 KB; 33554431 bytes is 32767.999 KB, so 32767 KB; 33554432 is exactly 32 MB. Sizes
  // past 32767 MB clamp to 32767 MB, and sizes below 1 clamp to 1 byte.
  const TRow rows[] = {
      {1, {1, 0}},
      {32767, {32767, 0}},
      {32768, {32, 1}},
      {730112, {713, 1}},
      {1250304, {1221, 1}},
      {1457664, {1423, 1}},  // 1423.5 KB, the half dropped
      {33554431, {32767, 1}},
      {33554432, {32, 2}},
      {2147483647, {2047, 2}},
      {2048 * MB, {2048, 2}},
      {32767 * MB, {32767, 2}},
      {32767 * MB + MB - 1, {32767, 2}},
      // Beyond the dialog: the largest size it can show.
      {32768 * MB, {32767, 2}},
      {INT64_MAX, {32767, 2}},
      // Below it: the smallest.
      {0, {1, 0}},
      {-5, {1, 0}},
  };
  for (const auto& row : rows) {
    const TRank rank = SizeToRank(row.Size);
    EXPECT_EQ(rank.Number, row.Rank.Number) << "size " << row.Size;
    EXPECT_EQ(rank.Unit, row.Rank.Unit) << "size " << row.Size;
  }
}

TEST(PiecePlan, RankToSize) {
  struct TRow {
    int Number;
    int Unit;
    std::int64_t Size;
  };
  // The size is number times 1024 to the unit's power, so 1423 KB is 1423 x 1024 = 1457152; a
  // number outside 1 to 32767 or a unit outside 0 to 2 gives 0.
  const TRow rows[] = {
      {1, 0, 1},
      {32767, 0, 32767},
      {1423, 1, 1457152},
      {32767, 1, 33553408},
      {2047, 2, 2047 * MB},
      {2048, 2, 2048 * MB},  // past 32 bits, still a size
      {32767, 2, 34358689792},
      {0, 0, 0},
      {32768, 0, 0},
      {1, 3, 0},
      {1, -1, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RankToSize(row.Number, row.Unit), row.Size) << row.Number << " unit " << row.Unit;
  }
}

TEST(PiecePlan, RoundTripThroughTheDialog) {
  struct TRow {
    std::int64_t Size;
    std::int64_t Back;
  };
  // Only a size that is a whole number in its chosen unit comes back unchanged: 40000 bytes ranks
  // as 39 KB (40000 / 1024 = 39.06) and returns as 39936.
  const TRow rows[] = {
      {730112, 730112},
      {1250304, 1250304},
      {1457664, 1457152},  // becomes a custom size
      {32767, 32767},
      {5 * KB + 1, 5 * KB + 1},
      {40000, 39 * KB},
      {32767 * MB, 32767 * MB},
  };
  for (const auto& row : rows) {
    const TRank rank = SizeToRank(row.Size);
    EXPECT_EQ(RankToSize(rank.Number, rank.Unit), row.Back) << "size " << row.Size;
  }
}

TEST(PiecePlan, PieceCount) {
  struct TRow {
    std::int64_t FileSize;
    std::int64_t PieceSize;
    std::int64_t Count;
  };
  // The count rounds up: 3000000 / 1457664 is about 2.06, so 3 pieces; an empty file gives none.
  const TRow rows[] = {
      {3000000, 1457664, 3},
      {0, 1457664, 0},
      {2 * 1457664, 1457664, 2},
      {2 * 1457664 + 1, 1457664, 3},
      {1, 1457664, 1},
      {32767, 1, 32767},
      {32768, 1, 32768},
      {5 * 1024 * MB, 100 * MB, 52},          // past 4 GiB
      {INT64_MAX, 1, INT64_MAX},               // no overflow
      {INT64_MAX, INT64_MAX, 1},
      {100, 0, 0},                             // no piece size, no pieces
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PieceCount(row.FileSize, row.PieceSize), row.Count) << row.FileSize << " / " << row.PieceSize;
  }
  // MaxPreviewPieces is at least 32767 and below 32768.
  EXPECT_LE(PieceCount(32767, 1), MaxPreviewPieces);
  EXPECT_GT(PieceCount(32768, 1), MaxPreviewPieces);
}

TEST(PiecePlan, PieceName) {
  struct TRow {
    const char* Source;
    std::int64_t Index;
    const char* Name;
  };
  // The source's extension is replaced by the index, padded to three digits and written in full
  // past 999; the folder is dropped, and a name without an extension gets one appended.
  const TRow rows[] = {
      {"/data/movie.avi", 0, "movie.000"},
      {"/data/movie.avi", 1, "movie.001"},
      {"/data/movie.avi", 7, "movie.007"},
      {"/data/movie.avi", 999, "movie.999"},
      {"/data/movie.avi", 1000, "movie.1000"},
      {"/data/movie.avi", 32766, "movie.32766"},
      {"/data/movie.avi", 1234567, "movie.1234567"},
      {"/data/archive.tar.gz", 0, "archive.tar.000"},
      {"/data/README", 0, "README.000"},
      {"/home/My.Files/README", 0, "README.000"},
      {"/home/me/.profile", 0, ".000"},
      {"/home/me/abc.", 2, "abc.002"},
      {"report.doc", 0, "report.000"},
      {"/データ/表.txt", 3, "表.003"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PieceName(row.Source, row.Index), row.Name) << row.Source << " #" << row.Index;
  }
}

}  // namespace
}  // namespace tavrin
