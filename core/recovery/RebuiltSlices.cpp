/*
 * Rebuilds a set's lost slices once and serves their bytes afterwards. Build maps every input
 * slice to its file, solves unless a solution is passed, and runs Rebuild with ports that read
 * present and recovery bytes from disk. It checks each rebuilt slice's MD5 and CRC-32, then keeps
 * the slices in memory or in a scratch file. TRebuiltSlices::Read returns a rebuilt slice's bytes,
 * and TRebuiltFileReader assembles a file from its on-disk slices and the rebuilt ones.
 * WriteRepairedFile writes that file anew, verifies it and renames it over the old name.
 */
#include "recovery/RebuiltSlices.h"

#include <algorithm>
#include <cstring>

#include "hashing/Hashes.h"
#include "text/PathScan.h"
#include "platform/FileIo.h"
#include "platform/ReadAt.h"
#include "platform/Os.h"
#include "recovery/Rebuild.h"
#include "recovery/Solve.h"

namespace tavrin::recovery {

namespace {

// Where each input slice of the set lies: its file and its place there.
struct TSliceHome {
  std::size_t File = 0;
  std::int64_t Offset = 0;  // in the file
  // A file of 10 bytes with slices of 4 has slices of length 4, 4 and 2, so only the last one is
  // padded.
  std::int64_t Length = 0;  // bytes of the file in it (the rest is zero padding)
};

std::vector<TSliceHome> SliceHomes(const TParSet& set) {
  std::vector<TSliceHome> homes(set.InputSlices);
  for (std::size_t f = 0; f < set.Files.size(); ++f) {
    const TSourceFile& file = set.Files[f];
    for (std::size_t s = 0; s < file.Slices.size(); ++s) {
      const std::int64_t offset = static_cast<std::int64_t>(s) * set.SliceSize;
      // Slice s of a file starts s slice sizes into it. The length is what remains of the file,
      // capped at one slice.
      homes[file.FirstSlice + s] = {f, offset, std::min(set.SliceSize, file.Length - offset)};
    }
  }
  return homes;
}

// Reads from a few files in turn, each opened once while it is used.
class TFileCache {
public:
  os::TReadFile& Get(const std::string& path) {
    auto found = FOpen.find(path);
    if (found == FOpen.end()) {
      // Once 16 files are open, all of them are closed before the next is opened, which bounds the
      // descriptors used.
      if (FOpen.size() >= 16) FOpen.clear();  // never more than a few descriptors
      found = FOpen.emplace(path, os::TReadFile::Open(path)).first;
    }
    return found->second;
  }

private:
  std::map<std::string, os::TReadFile> FOpen;
};

// Fills `into` with `size` bytes at `offset` of a file whose data ends at
// `length`: zeros past it, and zeros where the file ended early.
// Gives the bytes of the file read.
std::size_t ReadPadded(os::TReadFile& file, std::int64_t offset, std::int64_t length, char* into, std::size_t size) {
  // The count is clamped to the bytes before `length`: length 10, offset 8, size 4 gives 2, and
  // offset 12 gives 0, so nothing is read.
  const auto fromFile = static_cast<std::size_t>(std::clamp<std::int64_t>(length - offset, 0, static_cast<std::int64_t>(size)));
  const std::size_t got = fromFile == 0 ? 0 : os::FillAt(file, offset, into, fromFile);
  // FillAt may return fewer bytes if the file is short on disk, and the rest of the buffer is
  // zeroed either way.
  std::memset(into + got, 0, size - got);
  return got;
}

}  // namespace

TRebuiltSlices::TResult TRebuiltSlices::Build(const TParSet& set, const TSetCheck& check,
                                              const std::string& scratchFolder, const TRebuiltSlicesPorts& ports,
                                              const std::optional<TSolution>& solved) {
  // All state is reset first, so that a second Build never mixes with the slices of an earlier
  // one.
  FSliceSize = set.SliceSize;
  FCount = check.Lost.size();
  FPlace.clear();
  FMemory.clear();
  FScratchRead.reset();
  FScratch = os::TNewFile();
  FMoreNeeded = check.MoreNeeded();
  if (FCount == 0) return TResult::Rebuilt;
  if (FMoreNeeded > 0) return TResult::NotEnough;
  std::optional<TSolution> solution = solved;
  if (!solution) {
    std::vector<std::uint16_t> exponents;
    for (const TRecoveryData& data : set.Recovery) exponents.push_back(data.Exponent);
    TSolveResult result = Solve(check.Lost, exponents, ports.Stopped);
    if (result.Kind == TSolveResult::TKind::Stopped) return TResult::Stopped;
    // A singular matrix is reported as NotEnough with one more recovery slice needed.
    if (result.Kind == TSolveResult::TKind::Singular) {
      FMoreNeeded = 1;
      return TResult::NotEnough;
    }
    solution = std::move(result.Solution);
  }
  // A lost slice's place is its index in check.Lost, which is also its row in Solution.Inverse and
  // its index in the Take calls.
  for (std::size_t l = 0; l < FCount; ++l) FPlace[check.Lost[l]] = l;

  TRebuildInput input;
  input.SliceSize = set.SliceSize;
  input.Lost = check.Lost;
  input.Solution = *solution;
  const std::vector<TSliceHome> homes = SliceHomes(set);
  for (std::uint32_t i = 0; i < set.InputSlices; ++i)
    if (!FPlace.count(i)) input.Present.push_back(i);
  std::map<std::uint16_t, const TRecoveryData*> byExponent;
  // If two recovery entries share an exponent, the later one is kept.
  for (const TRecoveryData& data : set.Recovery) byExponent[data.Exponent] = &data;

  input.Memory = ports.RebuildMemory;
  FStripe = RebuildStripe(set.SliceSize, FCount, ports.RebuildMemory);
  // For example, 3 lost slices of 16 MiB need 48 MiB, which is within the default 64 MiB, so they
  // stay in memory.
  const bool inMemory = static_cast<std::int64_t>(FCount) * set.SliceSize <= ports.KeptInMemory;
  if (inMemory) {
    FMemory.assign(FCount, std::string());
  } else {
    FScratch = os::TNewFile::Create(scratchFolder);
  }
  std::vector<TMd5> md5(FCount);
  std::vector<TCrc32> crc(FCount);

  TFileCache files;
  TRebuildPorts rebuild;
  rebuild.Stopped = ports.Stopped;
  rebuild.Progress = ports.Progress;
  rebuild.ReadPresent = [&](std::size_t present, std::int64_t offset, char* into, std::size_t size) {
    const TSliceHome& home = homes[input.Present[present]];
    // The end bound is the slice's own end in the file, so the bytes of the next slice are never
    // read into this one.
    return ReadPadded(files.Get(check.Files[home.File].Path), home.Offset + offset, home.Offset + home.Length, into, size);
  };
  rebuild.ReadRecovery = [&](std::size_t row, std::int64_t offset, char* into, std::size_t size) {
    const TRecoveryData& data = *byExponent.at(solution->Exponents[row]);
    // Recovery data is read as one full slice from its offset, with zeros wherever the file stops
    // short.
    ReadPadded(files.Get(data.Path), data.Offset + offset, data.Offset + set.SliceSize, into, size);
  };
  // The offset is ignored because Rebuild delivers stripe after stripe, each lost slice in turn.
  // The scratch file therefore gets the interleaved layout that Read computes.
  rebuild.Take = [&](std::size_t lost, std::int64_t, std::string_view bytes) {
    md5[lost].Update(bytes.data(), bytes.size());
    crc[lost].Update(bytes.data(), bytes.size());
    if (inMemory)
      FMemory[lost] += bytes;
    else
      FScratch.Write(bytes);
  };
  if (!Rebuild(input, rebuild)) return TResult::Stopped;

  for (std::size_t l = 0; l < FCount; ++l) {
    const TSliceHome& home = homes[check.Lost[l]];
    const TSourceFile& file = set.Files[home.File];
    // The slice's index within its file is its file offset divided by the slice size.
    const TSliceSum& sum = file.Slices[static_cast<std::size_t>(home.Offset / set.SliceSize)];
    if (md5[l].Final() != sum.Md5 || crc[l].Value() != sum.Crc32) throw TRebuildMismatch(file.Name);
  }
  // FScratchRead is set only in scratch mode, and Read uses its absence to choose memory.
  if (!inMemory) FScratchRead = os::io::ReadBack(FScratch);
  return TResult::Rebuilt;
}

void TRebuiltSlices::Read(std::uint32_t slice, std::int64_t offset, char* into, std::size_t size) {
  const std::size_t lost = FPlace.at(slice);
  if (!FScratchRead) {
    // The caller must keep offset + size within the slice, because this copy is unchecked.
    std::memcpy(into, FMemory[lost].data() + offset, size);
    return;
  }
  // The scratch file holds stripe after stripe, each with every lost slice's
  // part of it in turn.
  while (size > 0) {
    const std::int64_t stripe = offset / FStripe;
    const std::int64_t within = offset % FStripe;
    const std::int64_t width = std::min(FStripe, FSliceSize - stripe * FStripe);
    // With SliceSize 10, FStripe 4, FCount 2, lost 1 and offset 9: stripe 2, within 1, width 2, so
    // at = 2*4*2 + 1*2 + 1 = 19.
    const std::int64_t at = stripe * FStripe * static_cast<std::int64_t>(FCount) + static_cast<std::int64_t>(lost) * width + within;
    // Each part stops at the end of this lost slice's run within the stripe, because the next
    // slice's run follows it.
    const auto part = static_cast<std::size_t>(std::min<std::int64_t>(width - within, static_cast<std::int64_t>(size)));
    if (os::FillAt(*FScratchRead, at, into, part) != part)
      throw os::TFileError(os::CantReadText, FScratchRead->Path(), os::Failure(os::TReason::ShortFile));
    into += part;
    offset += static_cast<std::int64_t>(part);
    size -= part;
  }
}

TRebuiltFileReader::TRebuiltFileReader(const TParSet& set, const TSetCheck& check, TRebuiltSlices& rebuilt)
    : FSet(set), FCheck(check), FRebuilt(rebuilt) {}

void TRebuiltFileReader::Read(std::size_t index, std::int64_t offset, char* into, std::size_t size) {
  const TSourceFile& file = FSet.Files[index];
  while (size > 0) {
    const std::int64_t slice = offset / FSet.SliceSize;
    const std::int64_t within = offset % FSet.SliceSize;
    const auto part = static_cast<std::size_t>(std::min<std::int64_t>(FSet.SliceSize - within, static_cast<std::int64_t>(size)));
    const std::uint32_t place = file.FirstSlice + static_cast<std::uint32_t>(slice);
    if (FRebuilt.Has(place)) {
      FRebuilt.Read(place, within, into, part);
    } else {
      // Only one file is held open, and it is reopened only when the index changes.
      if (FOpenIndex != index) {
        FOpen.reset();
        FOpen = os::TReadFile::Open(FCheck.Files[index].Path);
        FOpenIndex = index;
      }
      // Slice bytes sit at the same offset in the file, and zeros fill anything past the file's
      // length.
      ReadPadded(*FOpen, offset, file.Length, into, part);
    }
    into += part;
    offset += static_cast<std::int64_t>(part);
    size -= part;
  }
}

void WriteRepairedFile(const TParSet& set, const TSetCheck& check, TRebuiltSlices& rebuilt, std::size_t index,
                       const std::string& sha256) {
  const TSourceFile& file = set.Files[index];
  const std::string& path = check.Files[index].Path;
  // A link is refused before any new file is created.
  if (os::IsLink(path)) throw os::TFileError(os::CantReplaceText, path, os::Failure(os::TReason::Link));
  // A piece the user may not write stays as it is, although its folder may
  // allow a rename over it.
  if (os::KindOf(path) == os::TKind::File) {
    if (const os::TFailure why = os::WriteAccess(path)) throw os::TFileError(os::CantReplaceText, path, why);
  }
  // The new file is made in the same folder as the target, so the final rename stays within one
  // folder.
  os::TNewFile replace = os::TNewFile::Create(FolderOfPath(path), path);
  TRebuiltFileReader reader(set, check, rebuilt);
  TMd5 md5;
  TSha256 sha;
  // The buffer is one slice, but at most 4 MiB.
  std::string buffer(static_cast<std::size_t>(std::min<std::int64_t>(set.SliceSize, std::int64_t{4} << 20)), '\0');
  for (std::int64_t done = 0; done < file.Length;) {
    const auto part = static_cast<std::size_t>(std::min<std::int64_t>(file.Length - done, static_cast<std::int64_t>(buffer.size())));
    reader.Read(index, done, buffer.data(), part);
    md5.Update(buffer.data(), part);
    if (!sha256.empty()) sha.Update(buffer.data(), part);
    replace.Write(std::string_view(buffer.data(), part));
    done += static_cast<std::int64_t>(part);
  }
  // Both checks run before Publish, so on a mismatch the name is never replaced.
  if (md5.Final() != file.Md5 || (!sha256.empty() && Sha256Hex(sha.Final()) != sha256))
    throw TRebuildMismatch(file.Name);
  replace.Publish(path, os::TPublish::Replace, true);
}

}  // namespace tavrin::recovery
