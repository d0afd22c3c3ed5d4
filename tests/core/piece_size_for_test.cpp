#include "split/MailLimitText.h"
#include "split/PiecePlan.h"
#include "split/PieceSizeFor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavrin {
namespace {

// N pieces: the count the plan gives is N whenever the size is at least
// N x (N - 1), whether the size divides or not.
TEST(PieceSizeFor, CountGivesThatManyPieces) {
  for (const std::int64_t count : {2, 3, 7, 1000}) {
    const std::int64_t least = count * (count - 1);
    for (const std::int64_t size : {least, least + 1, count * count, count * 1000003, count * 1000003 + count - 1,
                                    std::int64_t{5} << 30}) {
      SCOPED_TRACE(std::to_string(count) + " pieces of " + std::to_string(size) + " bytes");
      const std::int64_t piece = PieceSizeForCount(size, count);
      EXPECT_EQ(PieceCount(size, piece), count);
      EXPECT_GE(piece * count, size);
      EXPECT_LT(piece * (count - 1), size);  // the last piece is not empty
    }
  }
}

TEST(PieceSizeFor, SmallerFilesGiveFewerPieces) {
  struct TRow {
    std::int64_t Size, Count, Piece, Pieces;
  };
  const TRow rows[] = {
      {10, 7, 2, 5},         // 7 x 6 = 42 would be needed
      {41, 7, 6, 7},         // just under 42: still 7 here (41 = 6 x 6 + 5)
      {37, 7, 6, 7},
      {31, 7, 5, 7},
      {29, 7, 5, 6},         // 5 x 5 = 25 < 29 < 30
      {999, 1000, 1, 999},   // a piece a byte
      {1, 2, 1, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Size) + " bytes in " + std::to_string(row.Count));
    EXPECT_EQ(PieceSizeForCount(row.Size, row.Count), row.Piece);
    EXPECT_EQ(PieceCount(row.Size, PieceSizeForCount(row.Size, row.Count)), row.Pieces);
  }
  EXPECT_EQ(PieceSizeForCount(0, 3), 1);
  EXPECT_EQ(PieceSizeForCount(100, 0), 1);
}

// The encoded size of `bytes`: base64 lines of 76 characters, each ending
// in CR LF, the last one too, counted line by line.
std::int64_t EncodedByLines(std::int64_t bytes) {
  std::int64_t chars = (bytes + 2) / 3 * 4;
  std::int64_t size = 0;
  while (chars > 0) {
    const std::int64_t line = chars < 76 ? chars : 76;
    size += line + 2;
    chars -= line;
  }
  return size;
}

TEST(PieceSizeFor, EncodedSizeCountsEveryLine) {
  for (const std::int64_t bytes : {0, 1, 2, 3, 56, 57, 58, 114, 1000, 18221337}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(MailEncodedSize(bytes), EncodedByLines(bytes));
  }
}

// The piece fits the limit with the reserve, and one byte more does not.
TEST(PieceSizeFor, MailPieceIsTheLargestThatFits) {
  struct TRow {
    std::int64_t Limit, Piece;
  };
  const TRow rows[] = {
      {10000000, 7259799},
      {20000000, 14567490},
      {25000000, 18221337},
      {65536 + 4, 0},   // not one line's CR LF and four characters
      {65536 + 6, 3},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Limit);
    const std::int64_t piece = MailPieceSize(row.Limit);
    EXPECT_EQ(piece, row.Piece);
    if (piece > 0) {
      EXPECT_LE(MailEncodedSize(piece) + MailReserve, row.Limit);
    }
    EXPECT_GT(MailEncodedSize(piece + 1) + MailReserve, row.Limit);
  }
  for (std::int64_t limit = MailReserve; limit < MailReserve + 400; ++limit) {
    SCOPED_TRACE(limit);
    const std::int64_t piece = MailPieceSize(limit);
    if (piece > 0) {
      EXPECT_LE(EncodedByLines(piece) + MailReserve, limit);
    }
    EXPECT_GT(EncodedByLines(piece + 1) + MailReserve, limit);
  }
  EXPECT_EQ(MailPieceSize(0), 0);
}

TEST(PieceSizeFor, MailLimitTexts) {
  struct TRow {
    std::int64_t Limit;
    const char* Name;
  };
  const TRow rows[] = {{25000000, "25MB"},       {500000, "500KB"},  {2000000000, "2GB"},
                       {26214400, "26,214,400バイト"}, {1500000, "1,500KB"}, {999, "999バイト"}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(MailLimitName(row.Limit), row.Name);
  }
  EXPECT_EQ(MailLimitNote(25000000), "（メール 25MB）");
}

TEST(PieceSizeFor, PieceNamesFromOne) {
  EXPECT_EQ(PieceName("/d/movie.avi", 0, FirstNumberOne), "movie.001");
  EXPECT_EQ(PieceName("/d/movie.avi", 998, FirstNumberOne), "movie.999");
  EXPECT_EQ(PieceName("/d/movie.avi", 999, FirstNumberOne), "movie.1000");
  EXPECT_EQ(PieceName("/d/movie.avi", 0, FirstNumberZero), "movie.000");
}

}  // namespace
}  // namespace tavrin
