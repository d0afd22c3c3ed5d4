#pragma once
// Reading PAR2 files: the packets gathered from a set's files (STEM.par2 and
// STEM.vol*.par2), each packet taken only when its own MD5 holds, so that a
// damaged recovery file gives what is still whole in it. The files may hold
// packets of more than one recovery set (an old STEM.par2 beside new
// recovery files, a volume of another split): each set is built apart, and
// SetChoice.h takes the one of the pieces in hand.
//
// What a rebuild needs is the critical set (the main packet, and a file
// description and slice checksums for each file of the recovery set) and
// the recovery slices, each known by its exponent and by where its data
// lies: recovery data is read when it is used, never held here.
//
// The cost of reading is bounded by the bytes read, whatever the files
// claim: one forward pass over each file, in which at most a few packets
// that overlap (damage, or a header that claims more than its packet) are
// hashed at once; a packet's declared length is held against what is left
// of its file before a byte of it is hashed; only the packets that prove
// whole are read a second time, to be parsed.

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
  std::string Name;        // as the packet gives it, without its padding
  // Its name is a piece of the pieces' set (SetChoice.h): only such a file
  // is ever looked for, read or written in the set's folder.
  bool PieceOfSet = false;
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

// Why a set whose packets are all there can't be used.
struct TSetFlaw {
  enum class TKind {
    None,
    TooManyFiles,          // more files than PAR2 has input slices
    FileTwice,             // the main packet lists one file ID twice
    DescriptionsDiffer,    // two whole description packets of one file ID differ
    SliceSumsDiffer,       // the same for its slice checksums
    RecoveryDiffers,       // two whole recovery slices of one exponent differ (Exponent)
    NameTwice,             // two files of one name (Name)
    NotAPiece,             // a file that is no piece of the set (Name): never read or written
  };
  TKind Kind = TKind::None;
  std::string Name;
  std::uint32_t Exponent = 0;
  explicit operator bool() const { return Kind != TKind::None; }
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
  std::vector<std::string> FoundIn;      // the files that hold its packets, in the order read
  TSetFlaw Flaw;

  // Filled by the choice (SetChoice.h): the files that hold packets of other
  // sets, passed over; and, when two complete sets matched the pieces
  // equally, the files of both (nothing is then taken).
  std::vector<std::string> OtherSets;
  std::vector<std::string> Tied;

  // The main packet and, for each of its files, a description and slice
  // checksums that agree with its length.
  bool Complete() const;
  // Complete, without a flaw, and the pieces' own: what a check or a
  // rebuild may use.
  bool Usable() const { return Complete() && !Flaw && Tied.empty(); }
};

// What the files hold: every set with a main packet, in the order first
// seen; the reading's own findings in the fields above Files. Never throws
// for the files' contents; a file that can't be read is listed in
// Unreadable.
struct TParScan {
  std::vector<std::string> Read;
  std::vector<std::string> Unreadable;
  int DamagedPackets = 0;
  std::vector<TParSet> Sets;
  // Every file that holds a packet of a set without a main packet (whose
  // packets nothing can use).
  std::vector<std::string> Orphans;
};
TParScan ScanParFiles(const std::vector<std::string>& paths);

// The number of slices of a file of `length` bytes in slices of `sliceSize`.
std::int64_t SliceCount(std::int64_t length, std::int64_t sliceSize);

}  // namespace tavrin::recovery
