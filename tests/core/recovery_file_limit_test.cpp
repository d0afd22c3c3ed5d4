// Recovery files under a limit on each file's size: pieces sized to fit one
// mail get recovery files that fit one mail too.

#include "recovery/RecoveryPlan.h"
#include "split/PieceSizeFor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavrin::recovery {
namespace {

// What a file of the plan holds: the packets every file repeats, its
// recovery packets and the creator packet (84 bytes for "Created by Tavrin").
std::int64_t FileBytes(const TRecoveryLayout& layout, const TRecoveryFile& file, std::int64_t critical) {
  return critical + file.Count * (68 + layout.SliceSize) + 84;
}

TEST(RecoveryFileLimit, EveryFileFitsTheMailLimit) {
  struct TRow {
    std::int64_t Limit, Source;
    int Pieces;
  };
  const TRow rows[] = {{10000000, 700000000, 1}, {25000000, 700000000, 3}, {20000000, 45000000, 2}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Limit);
    const std::int64_t piece = MailPieceSize(row.Limit);
    const auto layout = PlanRecovery(row.Source, piece, {TRecoveryAmount::TKind::Pieces, row.Pieces}, piece);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(FitsPar2(*layout));
    EXPECT_TRUE(FitsFileLimit(*layout));
    // A slice as large as a piece can't fit with its packets: thinner slices,
    // and the amount still rebuilds that many pieces.
    EXPECT_GE(layout->SlicesPerPiece, 2);
    EXPECT_EQ(layout->RecoverySlices, row.Pieces * layout->SlicesPerPiece);
    // The real packets for names like "movie.001".
    const std::int64_t critical = 76 + 16 * layout->Pieces + layout->Pieces * (64 + 56 + 12) +
                                  layout->Pieces * (64 + 16) + 20 * layout->InputSlices;
    std::int64_t slices = 0;
    for (const TRecoveryFile& file : PlanRecoveryFiles(*layout, piece, critical, "movie")) {
      SCOPED_TRACE(file.Name);
      EXPECT_LE(FileBytes(*layout, file, critical), piece);
      EXPECT_LE(MailEncodedSize(FileBytes(*layout, file, critical)) + MailReserve, row.Limit);
      slices += file.Count;
    }
    EXPECT_EQ(slices, layout->RecoverySlices);
  }
}

TEST(RecoveryFileLimit, RefusedWhenNotEvenOneSliceFits) {
  // 3,000 pieces of 1,497 bytes: the packets every file repeats are larger
  // than the limit itself.
  const std::int64_t piece = MailPieceSize(65536 + 2000);
  const auto layout = PlanRecovery(piece * 3000, piece, {TRecoveryAmount::TKind::Pieces, 1}, piece);
  ASSERT_TRUE(layout);
  EXPECT_FALSE(FitsFileLimit(*layout) && FitsPar2(*layout));
}

TEST(RecoveryFileLimit, NoLimitKeepsWholePieceSlices) {
  const auto layout = PlanRecovery(100000000, 18221337, {TRecoveryAmount::TKind::Pieces, 1});
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->MaxFileSize, 0);
  EXPECT_EQ(layout->SlicesPerPiece, 1);
  EXPECT_TRUE(FitsFileLimit(*layout));
}

}  // namespace
}  // namespace tavrin::recovery
