#include "join/ProposedTarget.h"

#include "checks/ChecksumFiles.h"
#include "checks/ChecksumSource.h"
#include "platform/SmallFiles.h"
#include "sets/NumberedSet.h"

namespace tavrin {

std::optional<TProposedTarget> ProposedJoinTarget(const std::vector<std::string>& paths) {
  const TSetOrigin origin = CommonSetOrigin(paths);
  if (origin.Name.empty()) return std::nullopt;
  TProposedTarget target{origin.Folder, origin.Name};
  // Only its name line is used: the limit of a checksum file for one piece.
  // A .crc that can't be read, or names nothing usable, leaves the stem's name.
  if (const auto crc = os::ReadSmallFile(origin.Stem + ".crc", ChecksumReadLimit(1)).Text) {
    std::string original = ProposedJoinNameFromCrc(*crc);
    if (!original.empty()) target.Name = std::move(original);
  }
  return target;
}

}  // namespace tavrin
