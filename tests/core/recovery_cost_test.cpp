// What a recovery amount costs for a plan, as the split page's recovery
// items say it before the split: pieces' worth (a percentage rounded up to
// whole pieces) and size.

#include <gtest/gtest.h>

#include "split/RecoveryCost.h"
#include "text/Language.h"

namespace tavrin {
namespace {

using recovery::TRecoveryAmount;
using TKind = TRecoveryAmount::TKind;

TEST(RecoveryCost, PiecesWorthAndSizeForThePlan) {
  const struct {
    const char* Label;
    std::int64_t Source, Piece;
    TRecoveryAmount Amount;
    const char* Japanese;
    const char* English;
  } rows[] = {
      {"none", 3000000, 1457664, {}, "", ""},
      {"no source", 0, 1457664, {TKind::Pieces, 1}, "", ""},
      {"one piece: its size", 3000000, 1457664, {TKind::Pieces, 1}, "（約 1 MB）", " (about 1 MB)"},
      {"two pieces", 3000000, 1457664, {TKind::Pieces, 2}, "（約 3 MB）", " (about 3 MB)"},
      {"more pieces than the set has: its pieces", 2000000, 1457664, {TKind::Pieces, 3}, "（2 個分、約 3 MB）",
       " (2 piece(s)' worth, about 3 MB)"},
      {"10% of three pieces of 300 MB is one whole piece", 900000000, 300000000, {TKind::Percent, 10},
       "（1 個分、約 286 MB）", " (1 piece(s)' worth, about 286 MB)"},
      {"5% of 40 pieces rounded up", 40 * 1000, 1000, {TKind::Percent, 5}, "（2 個分、約 2,000 バイト）",
       " (2 piece(s)' worth, about 2,000 bytes)"},
      {"past PAR2's limit: asked about before the split", 40000, 1, {TKind::Percent, 10}, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    {
      TLanguageScope japanese(TLanguage::Japanese);
      EXPECT_EQ(RecoveryCostText(row.Source, row.Piece, row.Amount), row.Japanese);
    }
    TLanguageScope english(TLanguage::English);
    EXPECT_EQ(RecoveryCostText(row.Source, row.Piece, row.Amount), row.English);
  }
}

}  // namespace
}  // namespace tavrin
