#include "split/PiecePlan.h"

#include "sets/MyData.h"
#include "sets/NumberedSet.h"

#include <cstdio>

namespace tavrin {

const std::array<TPreset, 3> Presets{{
    {1457664, "2HD(1.&44MB)", "分割サイズ : 2HD(1.44MB)"},  // 2847 x 512
    {1250304, "2HD(1.&25MB)", "分割サイズ : 2HD(1.25MB)"},  // 1221 x 1024
    {730112, "2DD(&720KB)", "分割サイズ : 2DD(720KB)"},     // 1426 x 512
}};

const std::array<const char*, 3> UnitNames{"ﾊﾞｲﾄ", "KB", "MB"};

namespace {
constexpr int UnitShift = 10;  // 1024 per unit step
constexpr int LastUnit = 2;    // MB
}  // namespace

int PresetIndex(std::int64_t size) {
  for (std::size_t i = 0; i < Presets.size(); ++i) {
    if (Presets[i].Size == size) return static_cast<int>(i);
  }
  return -1;
}

std::string SplitSizeText(std::int64_t size) {
  const int preset = PresetIndex(size);
  if (preset >= 0) return Presets[static_cast<std::size_t>(preset)].StatusText;
  return "分割サイズ : " + CommaStr(size) + "バイト";
}

// Each step to the next unit drops the remainder. The result always lies in
// the dialog's range: a size below 1 gives 1 byte, and a size above 32767 MB
// (which the dialog can't hold) gives 32767 MB.
TRank SizeToRank(std::int64_t size) {
  if (size < 1) return {1, 0};
  TRank rank{0, 0};
  std::int64_t number = size;
  while (number > MaxRankNumber && rank.Unit < LastUnit) {
    number >>= UnitShift;
    ++rank.Unit;
  }
  rank.Number = static_cast<int>(number > MaxRankNumber ? MaxRankNumber : number);
  return rank;
}

// 0 for a number or unit outside the dialog's range, which no caller offers.
std::int64_t RankToSize(int number, int unit) {
  if (number < 1 || number > MaxRankNumber || unit < 0 || unit > LastUnit) return 0;
  return static_cast<std::int64_t>(number) << (UnitShift * unit);
}

std::int64_t PieceCount(std::int64_t fileSize, std::int64_t pieceSize) {
  if (fileSize <= 0 || pieceSize <= 0) return 0;
  return fileSize / pieceSize + (fileSize % pieceSize != 0 ? 1 : 0);
}

std::string PieceName(const std::string& sourcePath, std::int64_t index, int firstNumber) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%.3lld", static_cast<long long>(index + firstNumber));
  return SetStemOf(sourcePath) + suffix;
}

}  // namespace tavrin
