#pragma once
// The checks a job's Execute command makes on the window thread before it
// starts a worker: the split's source and destination folder, and the join's
// list. Plain decisions; the window shows the box and stops, or goes on.
//
// The questions the checks put to the system (what a path is, whether a
// folder's disk is removable, whether it has room) go to a TSystem, so tests
// hand in their own answers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/System.h"

namespace tavrin {

// What a check found. The window shows JobCheckMessage in an error box for a
// refusal that has a text, and stops without a word for the others.
enum class TJobCheck {
  Ready,             // go on
  NoSource,          // the split page has no source: nothing happens
  SourceMissing,     // the source is no longer an existing regular file
  FolderNotReady,    // the chosen destination is no existing folder
  NoSpace,           // a fixed disk can't hold the whole source
  EmptyList,         // the join list is empty: nothing happens
  PasteFileMissing,  // a row of the join list no longer exists (or is a folder)
  PasteFileNotAFile, // a row of the join list is a device, FIFO or socket
};

// The error box's text (UTF-8) for `check`; empty where the window stops
// silently or goes on (Ready, NoSource, EmptyList).
//   SourceMissing    -> "指定したファイルが見つかりません。"
//   FolderNotReady   -> "指定したフォルダの準備ができていません。"
//   NoSpace          -> "ディスク容量が足りません。"
//   PasteFileMissing -> "結合しようとしているファイルで、存在しないファイルがあります。"
//   PasteFileNotAFile -> the same for a row that is no regular file
std::string JobCheckMessage(TJobCheck check);

// A split's source of 0 bytes is refused when it is chosen (the window's
// warning box) or given (the console): "ファイルサイズが0バイトなので分割
// することができません。", in the current language (Language.h).
std::string ZeroSizeSourceText();

// The split's source, before the folder browser: NoSource for an empty path,
// SourceMissing unless it is an existing regular file (links followed), else
// Ready.
TJobCheck CheckCutSource(const std::string& source, const os::TSystem& system = os::RealSystem());

struct TCutFolderCheck {
  TJobCheck Result = TJobCheck::Ready;
  bool Removable = false;  // the worker's FRemovable; false unless Ready
};

// The split's destination, after the folder browser: FolderNotReady unless
// `folder` is an existing folder. A fixed disk must hold the whole source
// (`sourceSize` bytes) now, else NoSpace; a removable one is not asked, since
// the worker tests it piece by piece and asks for another disk.
TCutFolderCheck CheckCutFolder(const std::string& folder, std::int64_t sourceSize,
                               const os::TSystem& system = os::RealSystem());

// Only a regular file can be joined or added to the join list: a folder, a
// vanished path or a device counts as missing.
bool IsJoinable(os::TKind kind);

// The join list, before the save dialog: EmptyList for no rows,
// PasteFileMissing when any path is missing or a folder, PasteFileNotAFile
// when any is a device, FIFO or socket (one refusal for any number of such
// rows), else Ready.
TJobCheck CheckPasteFiles(const std::vector<std::string>& paths, const os::TSystem& system = os::RealSystem());

}  // namespace tavrin
