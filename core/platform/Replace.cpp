// The one rule for replacing a file the user named; the platform supplies
// how its identity is carried and how a file is written in place.

#include "platform/Replace.h"

#include "text/PathScan.h"
#include "platform/Copy.h"
#include "platform/FileIo.h"

#include <utility>

namespace tavrin::os {

TReplaceFile::TReplaceFile(std::string target, bool existed, TNewFile data) noexcept
    : FTarget(std::move(target)), FExisted(existed), FData(std::move(data)) {}

TReplaceFile::TReplaceFile(TReplaceFile&&) noexcept = default;
TReplaceFile& TReplaceFile::operator=(TReplaceFile&&) noexcept = default;
TReplaceFile::~TReplaceFile() = default;

TReplaceFile TReplaceFile::Begin(const std::string& path, const TSystem& system, const std::string& dataFolder) {
  // Through a link, the file it names gets the data and the link stays.
  const std::string target = FollowLink(path);
  const TKind kind = system.KindOf(target);
  if (kind == TKind::Folder) throw TFileError(CantReplaceText, target, Failure(TReason::Folder));
  if (kind == TKind::Other) throw TFileError(CantReplaceText, target, Failure(TReason::NotAFile));
  const bool existed = kind == TKind::File;
  // A file the user may not write is left alone, although its folder may
  // allow a rename over it.
  if (existed) {
    if (TFailure why = WriteAccess(target)) throw TFileError(CantReplaceText, target, why);
  }
  const std::string ownFolder = FolderOfPath(target);
  const std::string folder = dataFolder.empty() ? ownFolder : dataFolder;
  try {
    TNewFile data = system.CreateFile(folder, target);
    if (existed) io::PrepareEmpty(data, target);
    return TReplaceFile(target, existed, std::move(data));
  } catch (const TFileError& e) {
    // A folder the user can't write still lets an existing file be written
    // in place: the data is made whole in the temporary folder first.
    const bool folderClosed = e.Reason() == TReason::Denied || e.Reason() == TReason::ReadOnly;
    const auto temp = TempFolder();
    if (existed && folderClosed && temp && folder == ownFolder) {
      return TReplaceFile(target, existed, system.CreateFile(*temp, target));
    }
    // Beside the target, the file that couldn't be made is the target itself.
    throw TFileError(CantCreateText, folder == ownFolder ? target : e.Path(), e.Why());
  }
}

void TReplaceFile::Commit(bool durable) {
  if (!FExisted) {
    FData.Publish(FTarget, TPublish::New, durable);
    return;
  }
  if (io::PrepareRename(FData, FTarget)) {
    FData.Publish(FTarget, TPublish::Replace, true);
    return;
  }
  // In place: the whole data is there, so the old bytes are overwritten only
  // now, in one pass, and the file's length cut to the new one.
  TReadFile from = io::ReadBack(FData);
  TNewFile to = io::OpenInPlace(FTarget);
  // A full disk met halfway would leave neither file: room first.
  io::ReserveInPlace(to, from.Size());
  TCopyBuffer buffer;
  TCopyWay way = TCopyWay::Kernel;
  CopyData(from, to, from.Size(), buffer, way);
  io::EndInPlace(to);
  FData = TNewFile();
}

}  // namespace tavrin::os
