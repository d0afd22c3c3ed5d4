#pragma once
// How much recovery data a split gets and how it is laid out: the slice
// size, the number of recovery slices, which of them go into which file and
// what the files are called. Pure arithmetic, no files.
//
// Rules:
// - A piece of at most 64 MiB is one slice: the piece size rounded up to a
//   multiple of 4 (PAR2 wants that), so one recovery slice rebuilds one
//   piece. A larger piece is cut into the fewest equal slices of at most
//   64 MiB, a multiple of 4 each: k slices per piece, and "N pieces' worth"
//   of recovery is then N x k slices.
// - A percentage means ceil(p x pieces / 100) pieces' worth, at least one.
// - No recovery file is larger than one piece where that can be: a file
//   holds as many slices as fit in a piece's size with its packets, and at
//   least one (a slice of a one-slice piece is itself a little larger than
//   the piece, by the packets and the rounding to 4).
// - Names as par2cmdline gives them: STEM.par2 for the index, and
//   STEM.volA+B.par2 with A the file's first exponent and B its count, A
//   padded to the digits of the total count and B to those of the largest
//   count (vol0+9, vol00+10, vol000+100; vol00+1 ... vol11+1 for twelve
//   files of one slice).
// - Under a limit on each file's size (a mail server's, for pieces sized to
//   fit one mail), the limit holds strictly: a piece is cut into more slices
//   until a file of one slice, with the packets every file repeats, fits;
//   each file then holds as many slices as fit. FitsFileLimit says when no
//   slicing within PAR2's counts can make it fit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::recovery {

// What the user asked for: nothing, N pieces' worth, or a percentage.
struct TRecoveryAmount {
  enum class TKind { None, Pieces, Percent } Kind = TKind::None;
  int Value = 0;
  bool operator==(const TRecoveryAmount&) const = default;
};
// "3" (pieces) or "10%"; nullopt for anything else (0, negative, over 100%).
std::optional<TRecoveryAmount> ParseRecoveryAmount(std::string_view text);

// 64 MiB: the largest slice; par2cmdline itself reads slices of this order.
inline constexpr std::int64_t kMaxSliceSize = std::int64_t{64} << 20;

struct TRecoveryLayout {
  std::int64_t SliceSize = 0;       // a multiple of 4
  std::int64_t SlicesPerPiece = 0;  // of a full piece
  std::int64_t Pieces = 0;
  std::int64_t InputSlices = 0;     // of the whole set (the last piece may have fewer)
  std::int64_t RecoverySlices = 0;  // exponents 0 .. RecoverySlices-1
  std::int64_t MaxFileSize = 0;     // every file at most this many bytes; 0 for no limit
};
// The layout for a source of `sourceSize` bytes in pieces of `pieceSize`;
// nullopt for None or an empty source. The input-slice count may pass
// kMaxInputSlices (Galois16.h): FitsPar2 tells.
// With `maxFileSize` (0 for none) every file, the index too, must stay within it.
std::optional<TRecoveryLayout> PlanRecovery(std::int64_t sourceSize, std::int64_t pieceSize, TRecoveryAmount amount,
                                            std::int64_t maxFileSize = 0);
// PAR2 numbers at most 32768 input slices and 65535 recovery slices.
bool FitsPar2(const TRecoveryLayout& layout);
// Whether a file of one recovery slice, with the packets that every file
// repeats (counted for names of up to 255 bytes), fits the layout's
// MaxFileSize; true without a limit.
bool FitsFileLimit(const TRecoveryLayout& layout);

// One recovery file: exponents First .. First+Count-1.
struct TRecoveryFile {
  std::string Name;
  std::int64_t First = 0;
  std::int64_t Count = 0;
};
// The recovery files of `layout`, for a set whose critical packets (main,
// file descriptions, slice checksums) take `criticalBytes`, each file at
// most `pieceSize` bytes where a slice fits at all (at most the layout's
// MaxFileSize, with the creator packet, when it has one).
std::vector<TRecoveryFile> PlanRecoveryFiles(const TRecoveryLayout& layout, std::int64_t pieceSize,
                                             std::int64_t criticalBytes, std::string_view stem);
// "STEM.par2"
std::string IndexFileName(std::string_view stem);
// Whether `name` is a recovery file of `stem` by par2cmdline's naming
// (STEM.volA+B.par2, digits only), for removing those of an older set.
bool IsRecoveryFileOf(std::string_view name, std::string_view stem);

}  // namespace tavrin::recovery
