/*
 * Builds the list of named piece sizes once, on the first call: the piece plan's floppy presets,
 * then three fixed sizes. The lookups below search that list by exact size, and SizeStatusText
 * falls back to the plain size text for any size the list lacks.
 */
#include "SizePresets.h"

#include "split/PiecePlan.h"

namespace tavrin {

const std::vector<TSizePreset>& SizePresets() {
  static const std::vector<TSizePreset> presets = [] {
    std::vector<TSizePreset> list;
    // Indexed with the same i as Presets, so there must be at least as many names here as Presets
    // has entries.
    const char* const floppyNames[] = {"144", "125", "720"};
    for (std::size_t i = 0; i < Presets.size(); ++i)
      list.push_back({Presets[i].Size, QString::fromUtf8(Presets[i].MenuCaption),
                      QString::fromUtf8(Presets[i].StatusText), floppyNames[i], false});
    // A CD-R holds 360,000 sectors of 2,048 bytes; a single-layer DVD±R
    // 2,295,104; FAT32 keeps a file's size in 32 bits.
    list.push_back({737280000, QStringLiteral("CD-R 700MB(&C)"), QStringLiteral("分割サイズ : CD-R(700MB)"), "CD", true});
    // Only the CD-R entry starts a group, so a single separator falls between the floppies and the
    // three larger sizes.
    list.push_back({4700372992, QStringLiteral("DVD±R 4.7GB(&D)"), QStringLiteral("分割サイズ : DVD±R(4.7GB)"), "DVD",
                    false});
    list.push_back({4294967295, QStringLiteral("FAT32 最大(&F)"), QStringLiteral("分割サイズ : FAT32(4GB-1)"), "FAT32",
                    false});
    return list;
  }();
  return presets;
}

int SizePresetIndex(std::int64_t size) {
  const std::vector<TSizePreset>& presets = SizePresets();
  // A linear search where the first exact match wins. For example, 737280000 gives the CD-R's
  // index, the first one after the floppies.
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (presets[i].Size == size) return static_cast<int>(i);
  return -1;
}

QString SizeStatusText(std::int64_t size) {
  const int preset = SizePresetIndex(size);
  if (preset >= 0) return SizePresets()[static_cast<std::size_t>(preset)].StatusText;
  // Any size that is not a preset, including 0, gets the generic text.
  return QString::fromStdString(SplitSizeText(size));
}

}  // namespace tavrin
