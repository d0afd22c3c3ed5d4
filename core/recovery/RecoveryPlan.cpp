/*
 * Turns a source size, a piece size and a requested amount into a PAR2 layout, and that layout
 * into named recovery files. ParseRecoveryAmount reads the amount. PlanRecovery picks the slice
 * size, thinning slices under a file limit, and the recovery slice count; FitsPar2 and
 * FitsFileLimit then judge the layout. PlanRecoveryFiles spreads the recovery slices over files,
 * given the critical packet bytes the caller measured. IsRecoveryFileOf recognises names of that
 * shape.
 */
#include "recovery/RecoveryPlan.h"

#include <algorithm>
#include <charconv>

#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"

namespace tavrin::recovery {

namespace {

// For non-negative a and positive b: CeilDiv(25, 10) is 3 and RoundUp4(13) is 16.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }
std::int64_t RoundUp4(std::int64_t n) { return (n + 3) / 4 * 4; }

int Digits(std::int64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Left-pads with zeros and never cuts: Padded(7, 3) is "007" and Padded(1234, 2) stays "1234".
std::string Padded(std::int64_t n, int width) {
  std::string text = std::to_string(n);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

// The creator packet that ends every file: its header and the client's name.
constexpr std::int64_t kCreatorBound = 128;
// The longest file name a piece can have here (NAME_MAX), padded to 4.
constexpr std::int64_t kNameBound = 256;

// The main, file description and slice checksum packets, which every file
// repeats, for names of at most kNameBound bytes.
std::int64_t CriticalBytesBound(const TRecoveryLayout& layout) {
  // The main packet takes 12 bytes plus 16 per file. Each piece adds a description bounded by
  // kNameBound and a checksum packet of 16 bytes, and each input slice adds 20 checksum bytes.
  const auto header = static_cast<std::int64_t>(kPacketHeaderSize);
  return header + 12 + 16 * layout.Pieces + layout.Pieces * (header + 56 + kNameBound) +
         layout.Pieces * (header + 16) + 20 * layout.InputSlices;
}

// A file holding one recovery slice, all packets counted.
std::int64_t OneSliceFileBound(const TRecoveryLayout& layout) {
  return CriticalBytesBound(layout) + static_cast<std::int64_t>(kRecoveryDataOffset) + layout.SliceSize + kCreatorBound;
}

void SliceInto(TRecoveryLayout& layout, std::int64_t sourceSize, std::int64_t pieceSize, std::int64_t slicesPerPiece) {
  layout.SliceSize = RoundUp4(CeilDiv(pieceSize, slicesPerPiece));
  // Rounding to 4 can leave fewer slices than asked, so the count is taken again. A piece of 10
  // asked for 4 slices gets slices of RoundUp4(3)=4, and so CeilDiv(10, 4)=3 slices.
  layout.SlicesPerPiece = CeilDiv(pieceSize, layout.SliceSize);
  // Only the last piece can be short. A source of 25 in pieces of 10 has a last piece of 5, so
  // with 4-byte slices it has 2*3 + CeilDiv(5, 4) = 8 input slices.
  const std::int64_t lastPiece = sourceSize - (layout.Pieces - 1) * pieceSize;
  layout.InputSlices = (layout.Pieces - 1) * layout.SlicesPerPiece + CeilDiv(lastPiece, layout.SliceSize);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<TRecoveryAmount> ParseRecoveryAmount(std::string_view text) {
  TRecoveryAmount amount;
  amount.Kind = TRecoveryAmount::TKind::Pieces;
  if (!text.empty() && text.back() == '%') {
    amount.Kind = TRecoveryAmount::TKind::Percent;
    text.remove_suffix(1);
  }
  // At most five digits keeps the value within a 32-bit int, so from_chars reads every digit. "",
  // "%", "0" and "-3" are refused.
  if (!AllDigits(text) || text.size() > 5) return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), amount.Value);
  if (amount.Value < 1) return std::nullopt;
  if (amount.Kind == TRecoveryAmount::TKind::Percent && amount.Value > 100) return std::nullopt;
  return amount;
}

std::optional<TRecoveryLayout> PlanRecovery(std::int64_t sourceSize, std::int64_t pieceSize, TRecoveryAmount amount,
                                            std::int64_t maxFileSize) {
  if (amount.Kind == TRecoveryAmount::TKind::None || sourceSize <= 0 || pieceSize <= 0) return std::nullopt;
  TRecoveryLayout layout;
  layout.Pieces = CeilDiv(sourceSize, pieceSize);
  layout.MaxFileSize = maxFileSize > 0 ? maxFileSize : 0;
  // A larger piece starts at the fewest slices that each stay within kMaxSliceSize.
  std::int64_t slicesPerPiece = RoundUp4(pieceSize) <= kMaxSliceSize ? 1 : CeilDiv(pieceSize, kMaxSliceSize);
  SliceInto(layout, sourceSize, pieceSize, slicesPerPiece);
  // Under a file limit, thinner slices until one fits with its packets (the
  // packets grow by 20 bytes a slice); past PAR2's count FitsPar2 refuses.
  while (layout.MaxFileSize > 0 && OneSliceFileBound(layout) > layout.MaxFileSize &&
         layout.InputSlices <= kMaxInputSlices && layout.SliceSize > 4) {
    SliceInto(layout, sourceSize, pieceSize, ++slicesPerPiece);
  }
  // Ten percent of 25 pieces is CeilDiv(250, 100) = 3 pieces' worth, which is then multiplied by
  // SlicesPerPiece.
  const std::int64_t pieces = amount.Kind == TRecoveryAmount::TKind::Pieces
                                  ? amount.Value
                                  : std::max<std::int64_t>(1, CeilDiv(layout.Pieces * amount.Value, 100));
  // More recovery slices than input slices would rebuild nothing more.
  layout.RecoverySlices = std::min(pieces * layout.SlicesPerPiece, layout.InputSlices);
  return layout;
}

bool FitsPar2(const TRecoveryLayout& layout) {
  return layout.InputSlices <= kMaxInputSlices && layout.RecoverySlices <= kMaxRecoveryExponent + 1;
}

bool FitsFileLimit(const TRecoveryLayout& layout) {
  return layout.MaxFileSize == 0 || OneSliceFileBound(layout) <= layout.MaxFileSize;
}

std::vector<TRecoveryFile> PlanRecoveryFiles(const TRecoveryLayout& layout, std::int64_t pieceSize,
                                             std::int64_t criticalBytes, std::string_view stem) {
  const std::int64_t packet = static_cast<std::int64_t>(kRecoveryDataOffset) + layout.SliceSize;
  // With a limit, the smaller of the piece size and the limit bounds a file, less the creator
  // packet; without one, the piece size alone does.
  const std::int64_t room =
      layout.MaxFileSize > 0 ? std::min(pieceSize, layout.MaxFileSize) - kCreatorBound : pieceSize;
  // Counts the recovery packets that fit beside the critical bytes every file repeats, and takes
  // at least one even when none fits.
  const std::int64_t perFile = std::max<std::int64_t>(1, (room - criticalBytes) / packet);
  std::vector<TRecoveryFile> files;
  // Files take consecutive runs of exponents. With 10 slices at 4 a file, the runs are 0+4, 4+4
  // and 8+2, named vol00+4, vol04+4 and vol08+2 by the widths below; no recovery slices means no
  // files.
  for (std::int64_t first = 0; first < layout.RecoverySlices; first += perFile) {
    files.push_back({{}, first, std::min(perFile, layout.RecoverySlices - first)});
  }
  std::int64_t largest = 0;
  for (const TRecoveryFile& file : files) largest = std::max(largest, file.Count);
  const int firstWidth = Digits(layout.RecoverySlices);
  const int countWidth = Digits(largest);
  for (TRecoveryFile& file : files) {
    file.Name = std::string(stem) + ".vol" + Padded(file.First, firstWidth) + "+" + Padded(file.Count, countWidth) +
                ".par2";
  }
  return files;
}

std::string IndexFileName(std::string_view stem) { return std::string(stem) + ".par2"; }

bool IsRecoveryFileOf(std::string_view name, std::string_view stem) {
  const std::string_view head = ".vol";
  const std::string_view tail = ".par2";
  // Leaves room for the stem, ".vol", ".par2" and at least "A+B", which also keeps every substr
  // below inside name.
  if (name.size() < stem.size() + head.size() + tail.size() + 3) return false;
  if (name.substr(0, stem.size()) != stem || name.substr(stem.size(), head.size()) != head) return false;
  if (name.substr(name.size() - tail.size()) != tail) return false;
  const std::string_view middle = name.substr(stem.size() + head.size(),
                                              name.size() - stem.size() - head.size() - tail.size());
  const std::size_t plus = middle.find('+');
  // Only the first + splits the name, and both sides must be non-empty digit runs, so "vol1+2+3"
  // and "vol+5" fail.
  return plus != std::string_view::npos && AllDigits(middle.substr(0, plus)) && AllDigits(middle.substr(plus + 1));
}

}  // namespace tavrin::recovery
