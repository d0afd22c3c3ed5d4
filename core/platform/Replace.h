#pragma once
// Replacing a file the user named (a join target, a batch file, a checksum
// file) with new data, so that the file stays what it was for its owner.
//
// The new data is first made whole in a file without a name (TNewFile). Then
// one rule decides how it takes the name:
// - by rename, in one step, when the new file can carry everything the old
//   one had: its owner and group, its permission bits, its access control
//   list and its user attributes, and no second name (hard link). A kill or a
//   power loss then leaves the old file or the whole new one;
// - otherwise (someone else's file the user may write, a second hard link, a
//   folder the user can't write, attributes that won't copy) the complete
//   data is written into the existing file in place and synced: the file
//   keeps everything it had, but a kill or power loss in that last step can
//   leave a mix of old and new bytes. Room for the whole new length is made
//   sure of first, so that a full disk leaves the old file as it was (a
//   copy-on-write file system may still refuse an overwrite on the way).
// A free name simply takes the new file.

#include <memory>
#include <string>
#include <string_view>

#include "Files.h"
#include "System.h"

namespace tavrin::os {

class TReplaceFile {
public:
  // Gets ready to replace `path` (through a link, the file it names). The new
  // data is written in `dataFolder` (empty: beside the target), which must be
  // on the target's file system for the rename; when the target's own folder
  // can't take a new file, the data goes to the temporary folder and is then
  // written in place.
  // Throws TFileError: a folder, a device, a file the user may not write,
  // no folder that takes the data.
  static TReplaceFile Begin(const std::string& path, const TSystem& system = RealSystem(),
                            const std::string& dataFolder = {});
  TReplaceFile(TReplaceFile&&) noexcept;
  TReplaceFile& operator=(TReplaceFile&&) noexcept;
  ~TReplaceFile();  // without Commit, nothing changes

  const std::string& Path() const noexcept { return FTarget; }  // links followed
  bool Existed() const noexcept { return FExisted; }
  TNewFile& Data() noexcept { return FData; }
  void Write(std::string_view data) { FData.Write(data); }

  // Puts the data under the name, durably when a file is replaced (and for a
  // new one when `durable`: on a removable disk). Throws TFileError; the old
  // file then keeps its bytes unless the in-place write itself failed.
  void Commit(bool durable = false);

private:
  TReplaceFile(std::string target, bool existed, TNewFile data) noexcept;
  std::string FTarget;
  bool FExisted = false;
  TNewFile FData;
};

}  // namespace tavrin::os
