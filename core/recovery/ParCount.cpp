/*
 * Counts a PAR2 recovery set cheaply, without hashing any piece or recovery slice. CountFile walks
 * each file packet by packet and tallies what it finds under the packet's set ID. Main,
 * description and slice-checksum packets are read whole and parsed by ReadSmallPacket; a recovery
 * slice is counted by its exponent alone. Described then turns each tally into a count, or nothing
 * when the set is not whole or names anything but distinct pieces of the stem. CountParSet keeps
 * the best of those.
 */
#include "recovery/ParCount.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "recovery/Par2Packets.h"
#include "recovery/ParRead.h"
#include "recovery/SetChoice.h"
#include "text/NumberOrder.h"
#include "text/PathScan.h"

namespace tavrin::recovery {

namespace {

// Larger small packets are damage (ParRead.cpp reads no larger either).
constexpr std::uint64_t MaxSmallPacket = std::uint64_t{16} << 20;

// One set's tally across all files; descriptions are keyed by file ID, and a file ID counts as
// having slice checksums once any parsed packet gives them.
struct TCounted {
  std::optional<TMainPacket> Main;
  std::map<TPar2Hash, TFileDescriptionPacket> Descriptions;
  std::set<TPar2Hash> WithSliceSums;
  std::set<std::uint32_t> Exponents;
  bool InIndex = false;  // found in STEM.par2
};

// A packet that ReadPacket or its body parser rejects adds nothing. A later main packet replaces
// an earlier one, but emplace keeps the first description seen for a file ID.
void ReadSmallPacket(const std::vector<unsigned char>& bytes, TCounted& set) {
  const auto packet = ReadPacket(bytes);
  if (!packet) return;
  if (packet->Type == kMainPacketType) {
    if (auto main = ParseMainBody(packet->Body)) set.Main = std::move(main);
  } else if (packet->Type == kFileDescriptionPacketType) {
    if (auto description = ParseFileDescriptionBody(packet->Body))
      set.Descriptions.emplace(description->FileId, std::move(*description));
  } else if (packet->Type == kSliceChecksumPacketType) {
    if (const auto sums = ParseSliceChecksumBody(packet->Body)) set.WithSliceSums.insert(sums->FileId);
  }
}

// One file's packets, in order, up to the first byte that is none.
void CountFile(const std::string& path, bool index, std::map<TPar2Hash, TCounted>& sets) {
  try {
    os::TReadFile file = os::TReadFile::Open(path);
    std::vector<unsigned char> head(kPacketHeaderSize);
    for (std::int64_t at = 0; at < file.Size();) {
      const std::int64_t left = file.Size() - at;
      if (os::FillAt(file, at, reinterpret_cast<char*>(head.data()), head.size()) != head.size()) return;
      const auto header = ReadPacketHeader(head);
      if (!header || header->Length > static_cast<std::uint64_t>(left)) return;
      // The set's entry is made from the header alone, so a set can exist here with nothing
      // parsed; Described drops such a set. InIndex stays true once any of its packets came from
      // STEM.par2.
      TCounted& set = sets[header->SetId];
      set.InIndex = set.InIndex || index;
      if (header->Type == kRecoverySlicePacketType) {
        unsigned char exponent[4] = {};
        // A recovery packet too short to hold an exponent ends the walk of this file, not just
        // this packet.
        if (header->Length < kRecoveryDataOffset ||
            os::FillAt(file, at + kPacketHeaderSize, reinterpret_cast<char*>(exponent), 4) != 4)
          return;
        if (const auto value = ParseRecoverySliceExponent(exponent)) set.Exponents.insert(*value);
      } else if (header->Length <= MaxSmallPacket) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(header->Length));
        if (os::FillAt(file, at, reinterpret_cast<char*>(bytes.data()), bytes.size()) != bytes.size()) return;
        ReadSmallPacket(bytes, set);
      }
      at += static_cast<std::int64_t>(header->Length);
    }
  } catch (const os::TFileError&) {
    // A file that can't be read adds nothing to the count.
  }
}

// The set's pieces, when it is whole enough to rebuild from and names only
// pieces of the stem, each once.
std::optional<TParCount> Described(const TCounted& set, const std::string& stemName) {
  // A set without a main packet, or whose main packet lists no files, offers nothing.
  if (!set.Main || set.Main->RecoveryFileIds.empty()) return std::nullopt;
  TParCount count;
  count.SliceSize = static_cast<std::int64_t>(set.Main->SliceSize);
  // Exponents is a set, so a slice repeated in several volumes counts once.
  count.RecoverySlices = static_cast<std::uint32_t>(set.Exponents.size());
  std::set<std::string> names;
  for (const TPar2Hash& id : set.Main->RecoveryFileIds) {
    const auto description = set.Descriptions.find(id);
    if (description == set.Descriptions.end() || !set.WithSliceSums.count(id)) return std::nullopt;
    const std::string& name = description->second.Name;
    // A single foreign or repeated name rejects the whole set rather than dropping that file.
    if (!IsPieceNameOf(name, stemName) || !names.insert(name).second) return std::nullopt;
    count.Pieces.push_back({name, static_cast<std::int64_t>(description->second.Length)});
  }
  // One stem: the numbers decide, by value (.999 before .1000).
  std::sort(count.Pieces.begin(), count.Pieces.end(), [](const TCountedPiece& a, const TCountedPiece& b) {
    return CompareNumbersByValue<char>(a.Name, b.Name, [](std::string_view p, std::string_view q) { return p.compare(q); }) < 0;
  });
  return count;
}

}  // namespace

std::optional<TParCount> CountParSet(const std::vector<std::string>& paths, const std::string& stem,
                                     const std::function<bool(const std::string& name)>& onDisk) {
  // A path marks the index only when it equals stem + ".par2" exactly as spelled.
  const std::string stemName = FileNamePart(stem);
  const std::string index = stem + ".par2";
  std::map<TPar2Hash, TCounted> sets;
  for (const std::string& path : paths) CountFile(path, path == index, sets);

  std::optional<TParCount> best;
  std::size_t bestMatches = 0;
  bool bestInIndex = false, tied = false;
  // Example: A names 3 pieces on disk, B names 3 and is in the index. B wins in either order. Two
  // sets with 3 each and the same InIndex set tied. A later set naming 4 clears the tie.
  for (const auto& [id, set] : sets) {
    auto count = Described(set, stemName);
    if (!count) continue;
    const auto matches = static_cast<std::size_t>(std::count_if(
        count->Pieces.begin(), count->Pieces.end(), [&](const TCountedPiece& p) { return onDisk(p.Name); }));
    if (best && matches == bestMatches && set.InIndex == bestInIndex) {
      tied = true;
    } else if (!best || matches > bestMatches || (matches == bestMatches && set.InIndex)) {
      best = std::move(count);
      bestMatches = matches;
      bestInIndex = set.InIndex;
      tied = false;
    }
  }
  // A tie among the best leaves no way to choose.
  if (tied) return std::nullopt;
  return best;
}

}  // namespace tavrin::recovery
