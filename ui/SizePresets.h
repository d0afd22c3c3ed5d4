#pragma once
// The piece sizes the split page offers by name: the three floppy disks,
// then the discs and the largest file FAT32 takes, in menu order.

#include <QString>
#include <cstdint>
#include <vector>

namespace tavrin {

struct TSizePreset {
  std::int64_t Size;
  QString MenuCaption;  // "2HD(1.&44MB)", "CD-R 700MB(&C)"
  QString StatusText;   // "分割サイズ : 2HD(1.44MB)"
  const char* Name;     // names its items: "144" gives mnu144 and pop144
  bool StartsGroup;     // a separator stands before it
};

const std::vector<TSizePreset>& SizePresets();

// Index into SizePresets of a preset size, or -1 for a size of the user's own.
int SizePresetIndex(std::int64_t size);

// The status bar's size text: the preset's text, or "分割サイズ : 1,000バイト".
QString SizeStatusText(std::int64_t size);

}  // namespace tavrin
