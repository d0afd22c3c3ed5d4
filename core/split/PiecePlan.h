#pragma once
// Piece sizes and the piece plan: presets, the custom-size dialog's number
// and unit, how many pieces a file gives, and what each piece is called.
// Pure functions; sizes are 64-bit.

#include <array>
#include <cstdint>
#include <string>

namespace tavrin {

struct TPreset {
  std::int64_t Size;
  const char* MenuCaption;  // "2HD(1.&44MB)"
  const char* StatusText;   // "分割サイズ : 2HD(1.44MB)"
};

// 2HD 1.44 MB, 2HD 1.25 MB, 2DD 720 KB, in menu order.
extern const std::array<TPreset, 3> Presets;

constexpr std::int64_t DefaultSplitSize = 1457664;
// The preview lists at most this many names (.000 to .32766).
constexpr std::int64_t MaxPreviewPieces = 32767;
// The custom-size dialog's number runs from 1 to this.
constexpr int MaxRankNumber = 32767;
// Unit names of the custom-size dialog, by unit index (factor 1024 per step).
extern const std::array<const char*, 3> UnitNames;  // "ﾊﾞｲﾄ", "KB", "MB"

// Index into Presets of a preset size, or -1 for a custom size.
int PresetIndex(std::int64_t size);

// The status bar's size text: the preset's text, or "分割サイズ : 1,000バイト".
std::string SplitSizeText(std::int64_t size);

struct TRank {
  int Number = 0;  // 1..32767 for any size from 1 up to 32767 MB
  int Unit = 0;    // 0 bytes, 1 KB, 2 MB
  bool operator==(const TRank&) const = default;
};

// 32767 -> 32767 bytes; 32768 -> 32 KB; 1457664 -> 1423 KB (remainder dropped).
// Always within the dialog: above 32767 MB gives 32767 MB, below 1 gives 1 byte.
TRank SizeToRank(std::int64_t size);
// Number x 1024^Unit, in 64 bits: 32767 MB is a valid size. 0 for a number
// or unit outside the dialog's range.
std::int64_t RankToSize(int number, int unit);

// Pieces for a file: size / pieceSize rounded up (0 bytes -> 0 pieces).
std::int64_t PieceCount(std::int64_t fileSize, std::int64_t pieceSize);

// The number of a set's first piece: 0 as this program always did, or 1 as
// 7-Zip and most joiners number raw pieces (movie.001, movie.002 ...).
inline constexpr int FirstNumberZero = 0;
inline constexpr int FirstNumberOne = 1;

// File name of piece `index` (from 0) of `sourcePath`: its file-name part with
// the extension replaced by ".%.3d" of index + firstNumber (movie.avi ->
// movie.000, README -> README.000, index 1000 -> .1000; from 1: movie.001).
std::string PieceName(const std::string& sourcePath, std::int64_t index, int firstNumber = FirstNumberZero);

}  // namespace tavrin
