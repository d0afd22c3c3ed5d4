/*
 * Rebuilds a set's damaged and missing pieces for the join. Each attempt assesses the recovery
 * files, stops early when nothing is damaged, when pieces conflict with the SHA-256 list
 * (untrusting attempts only) or when too little recovery data is left, and otherwise rebuilds the
 * slices. It then streams each damaged or missing file into a new file while checking its MD5. A
 * trusting attempt that fails that check is retried without trust.
 */
#include "join/JoinRebuild.h"

#include <algorithm>

#include "text/NumberOrder.h"
#include "platform/Os.h"
#include "recovery/RebuiltSlices.h"

namespace tavrin {

namespace {

// One attempt; `trust` says whether pieces on disk not named damaged are
// taken as whole without reading them.
std::optional<TJoinRebuild> Attempt(const std::string& stem, const std::set<std::string>& damaged,
                                    const std::string& dataFolder, recovery::TCheckPorts ports, bool trust) {
  // Damaged names are always false, and the rest are true when trusting. nullopt leaves a piece to
  // be checked slice by slice.
  ports.Known = [&](const std::string& name) -> std::optional<bool> {
    if (damaged.count(name)) return false;
    if (trust) return true;
    return std::nullopt;
  };
  std::optional<TRecoveryAssessment> assessment = AssessRecovery(stem, ports);
  if (!assessment) return std::nullopt;
  TJoinRebuild rebuild;
  rebuild.Assessment = std::move(*assessment);
  const TRecoveryAssessment& a = rebuild.Assessment;
  // Result stays NoRecovery here, which is what the caller sees when nothing is damaged.
  if (!a.AnyDamage()) return rebuild;
  if (!trust) {
    rebuild.Conflicts = ConflictsWithSha256(a, stem);
    if (!rebuild.Conflicts.empty()) {
      rebuild.Result = TJoinRebuild::TResult::Conflict;
      return rebuild;
    }
  }
  if (!a.Rebuildable) {
    rebuild.Result = TJoinRebuild::TResult::NotEnough;
    return rebuild;
  }
  recovery::TRebuiltSlicesPorts slicesPorts;
  slicesPorts.Progress = ports.Progress;
  slicesPorts.Stopped = ports.Stopped;
  recovery::TRebuiltSlices rebuilt;
  // Any result other than Rebuilt, such as a stop, yields nullopt.
  if (rebuilt.Build(a.Set, a.Check, dataFolder, slicesPorts, a.Solution) != recovery::TRebuiltSlices::TResult::Rebuilt)
    return std::nullopt;
  recovery::TRebuiltFileReader reader(a.Set, a.Check, rebuilt);
  std::string buffer(std::size_t{1} << 20, '\0');
  for (std::size_t f = 0; f < a.Set.Files.size(); ++f) {
    const recovery::TFileCheck& file = a.Check.Files[f];
    if (file.State != recovery::TFileState::Damaged && file.State != recovery::TFileState::Missing) continue;
    const recovery::TSourceFile& source = a.Set.Files[f];
    os::TNewFile data = os::TNewFile::Create(dataFolder, file.Path);
    TMd5 md5;
    for (std::int64_t done = 0; done < source.Length;) {
      // Chunks are at most the buffer's 1 MiB: a 2.5 MiB file takes 1 MiB, 1 MiB, then 0.5 MiB.
      const auto part = static_cast<std::size_t>(std::min<std::int64_t>(source.Length - done, static_cast<std::int64_t>(buffer.size())));
      reader.Read(f, done, buffer.data(), part);
      md5.Update(buffer.data(), part);
      data.Write(std::string_view(buffer.data(), part));
      done += static_cast<std::int64_t>(part);
    }
    // Throws before the file is stored, so Pieces holds only checked files.
    if (md5.Final() != source.Md5) throw recovery::TRebuildMismatch(file.Name);
    rebuild.Pieces.emplace(file.Name, std::move(data));
    rebuild.Names.push_back(file.Name);
  }
  std::sort(rebuild.Names.begin(), rebuild.Names.end(), [](const std::string& x, const std::string& y) {
    return CompareNumbersByValue<char>(x, y, [](std::string_view p, std::string_view q) { return p.compare(q); }) < 0;
  });
  rebuild.Result = TJoinRebuild::TResult::Rebuilt;
  return rebuild;
}

}  // namespace

std::optional<TJoinRebuild> RebuildForJoin(const std::string& stem, const std::set<std::string>& damaged, bool trust,
                                           const std::string& dataFolder, const recovery::TCheckPorts& ports) {
  // Without trust there is no retry: a mismatch propagates to the caller.
  if (!trust) return Attempt(stem, damaged, dataFolder, ports, false);
  try {
    return Attempt(stem, damaged, dataFolder, ports, true);
  } catch (const recovery::TRebuildMismatch&) {
    // A piece taken as whole was damaged too: let the slices say which.
    return Attempt(stem, damaged, dataFolder, ports, false);
  }
}

}  // namespace tavrin
