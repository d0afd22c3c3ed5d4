#pragma once
// The lost slices of a set rebuilt from its recovery slices in one pass
// (Rebuild.h), each checked against its MD5 and CRC-32, then kept until the
// files that need them are read (TRebuiltFileReader): by the join, which
// joins a rebuilt piece in place of the lost one and leaves the received
// pieces as they are, and by the repair, which writes the damaged and
// missing pieces anew in the set's folder (WriteRepairedFile).
//
// Rebuilt slices are kept in memory up to MaxKeptInMemory, else in a
// nameless file in a folder the caller names (gone when the object is).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "recovery/ParRead.h"
#include "recovery/Rebuild.h"
#include "recovery/SetCheck.h"
#include "recovery/Solve.h"

namespace tavrin::recovery {

inline constexpr std::int64_t MaxKeptInMemory = std::int64_t{64} << 20;

struct TRebuiltSlicesPorts {
  std::function<void(std::int64_t bytes)> Progress;  // bytes read
  std::function<bool()> Stopped;  // asked between slices and files
  // Smaller in tests, to run the stripes and the scratch file.
  std::int64_t RebuildMemory = MaxRebuildMemory;
  std::int64_t KeptInMemory = MaxKeptInMemory;
};

// The bytes Build reads (and reports through Progress) for `set`: each
// slice once, the recovery slices it uses standing in for the lost ones.
inline std::int64_t RebuildBytes(const TParSet& set) {
  return set.SliceSize * static_cast<std::int64_t>(set.InputSlices);
}

// The lost slices of a set, rebuilt.
class TRebuiltSlices {
public:
  enum class TResult {
    Rebuilt,
    NotEnough,  // too few recovery slices (or only a singular choice of them)
    Stopped,
  };

  // Rebuilds every slice `check` lists as lost, with `solution` when the
  // caller has solved for them already (Solve.h), else solving first.
  // `scratchFolder` takes the rebuilt data when it is too large for memory.
  // Throws TFileError when a file can't be read or the scratch file
  // written, and TRebuildMismatch when a rebuilt slice fails its checksums
  // (a file changed meanwhile).
  TResult Build(const TParSet& set, const TSetCheck& check, const std::string& scratchFolder,
                const TRebuiltSlicesPorts& ports = {}, const std::optional<TSolution>& solution = std::nullopt);

  // After NotEnough: how many more recovery slices the rebuild needs (at
  // least 1 for a singular choice without spares).
  std::size_t MoreNeeded() const { return FMoreNeeded; }

  bool Has(std::uint32_t slice) const { return FPlace.count(slice) != 0; }
  // `size` bytes of rebuilt slice `slice` (its place in the set) from `offset`.
  void Read(std::uint32_t slice, std::int64_t offset, char* into, std::size_t size);

private:
  std::int64_t FSliceSize = 0;
  std::int64_t FStripe = 0;
  std::size_t FCount = 0;
  std::size_t FMoreNeeded = 0;
  std::map<std::uint32_t, std::size_t> FPlace;  // slice -> its place among the lost
  std::vector<std::string> FMemory;             // when kept in memory
  os::TNewFile FScratch;                        // else, stripe after stripe
  std::optional<os::TReadFile> FScratchRead;
};

class TRebuildMismatch : public std::runtime_error {
public:
  explicit TRebuildMismatch(const std::string& name)
      : std::runtime_error("rebuilt data of " + name + " fails its checksums"), Name(name) {}
  std::string Name;
};

// Reads `size` bytes at `offset` of file `index` of the set as it should
// be: from its file on disk where its slice is whole, from `rebuilt` where
// it was lost.
class TRebuiltFileReader {
public:
  TRebuiltFileReader(const TParSet& set, const TSetCheck& check, TRebuiltSlices& rebuilt);
  void Read(std::size_t index, std::int64_t offset, char* into, std::size_t size);

private:
  const TParSet& FSet;
  const TSetCheck& FCheck;
  TRebuiltSlices& FRebuilt;
  std::size_t FOpenIndex = SIZE_MAX;
  std::optional<os::TReadFile> FOpen;
};

// The repair of one file: writes file `index` of the set anew in its folder
// as a new file (nameless until whole), from its whole slices and the
// rebuilt ones, and checks it against its MD5 (and `sha256`, 64 hex
// digits, when given) before it takes the name by rename. Never through a
// link: a symbolic link under the name is refused (the caller names it,
// IsLink), and a file with a second hard link loses this name only, so the
// other name keeps its bytes. Throws TFileError, or TRebuildMismatch when
// the result is not the file.
void WriteRepairedFile(const TParSet& set, const TSetCheck& check, TRebuiltSlices& rebuilt, std::size_t index,
                       const std::string& sha256 = {});

}  // namespace tavrin::recovery
