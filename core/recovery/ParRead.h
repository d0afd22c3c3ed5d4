#pragma once
// Reading a PAR2 set: the packets gathered from its files (STEM.par2 and
// STEM.vol*.par2), each packet taken only when its own MD5 holds, so that a
// damaged recovery file gives what is still whole in it.
//
// What a rebuild needs is the critical set (the main packet, and a file
// description and slice checksums for each file of the recovery set) and
// the recovery slices, each known by its exponent and by where its data
// lies: recovery data is read when it is used, never held here.

#include <cstdint>
#include <string>
#include <vector>

#include "hashing/Hashes.h"

namespace tavrin::recovery {

struct TSliceSum {
  TMd5Digest Md5{};
  std::uint32_t Crc32 = 0;
};

// A file of the recovery set, in the order of the main packet.
struct TSourceFile {
  TMd5Digest Id{};
  bool Described = false;  // its file description packet was found
  TMd5Digest Md5{};        // of the whole file
  TMd5Digest Md5Head{};    // of its first 16 KiB
  std::int64_t Length = 0;
  std::string Name;        // as the packet gives it, trailing NULs dropped
  bool PlainName = false;  // IsNameInItsFolder: may be looked for in the set's folder
  std::vector<TSliceSum> Slices;  // its slice checksums (empty until found)
  bool HasSliceSums = false;
  std::uint32_t FirstSlice = 0;   // its first slice's place among the set's input slices
};

// Where one recovery slice's data lies.
struct TRecoveryData {
  std::uint16_t Exponent = 0;
  std::string Path;
  std::int64_t Offset = 0;  // of the slice's first byte in that file
};

struct TParSet {
  std::vector<std::string> Read;        // the PAR2 files read
  std::vector<std::string> Unreadable;  // those that could not be opened or read, with the reason
  int DamagedPackets = 0;  // headers found whose packet failed its MD5 or made no sense

  bool HasMain = false;
  TMd5Digest SetId{};
  std::int64_t SliceSize = 0;
  std::vector<TSourceFile> Files;        // the recovery set
  std::vector<TRecoveryData> Recovery;   // one per exponent, ascending
  std::uint32_t InputSlices = 0;         // of the whole set (when Complete)

  // The main packet and, for each of its files, a description and slice
  // checksums that agree with its length: what a check or a rebuild needs.
  bool Complete() const;
};

// Gathers the packets of `paths` (ParFilesOfSet). Where the files hold
// packets of more than one set (an old STEM.par2 beside new recovery files),
// the set taken is the complete one with the most recovery slices, the
// first found among equals. Never throws for the files' contents; a file
// that can't be read is listed in Unreadable.
TParSet ReadParSet(const std::vector<std::string>& paths);

// The number of slices of a file of `length` bytes in slices of `sliceSize`.
std::int64_t SliceCount(std::int64_t length, std::int64_t sliceSize);

}  // namespace tavrin::recovery
