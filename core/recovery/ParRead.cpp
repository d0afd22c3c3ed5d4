#include "recovery/ParRead.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"

namespace tavrin::recovery {

namespace {

constexpr std::size_t HashedFrom = 32;  // the packet MD5 covers set ID, type and body
const std::string_view Magic(reinterpret_cast<const char*>(kPacketMagic.data()), kPacketMagic.size());

// Packets other than recovery slices are read whole. The largest a real set
// has is a main packet or slice checksums for 32,768 slices (under 1 MiB):
// a header that claims more is damage, not a packet to read.
constexpr std::int64_t MaxReadPacket = std::int64_t{16} << 20;
// Reads of the forward pass.
constexpr std::size_t ScanChunk = std::size_t{1} << 20;
// Packets hashed at once. A real file has one at a time; overlapping ones
// come from damage (a header whose length was hit) or from a file made to
// cost: each byte is hashed at most this many times. Past it, the packet
// that claims to end furthest is given up, so that short packets inside a
// false long one are still found.
constexpr std::size_t MaxOpen = 8;
// Whole packets found inside a packet not yet judged wait for it (inside a
// whole packet they are its data, not packets). Past this many the outer
// one is given up: a bound on what waiting costs.
constexpr std::size_t MaxWaiting = 4096;

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A recovery slice packet as found: where its data lies, and its MD5, by
// which two copies of one packet are told from two different packets.
struct TFoundRecovery {
  std::string Path;
  std::int64_t Offset = 0;
  std::int64_t Length = 0;  // of its data
  TMd5Digest PacketMd5{};
};

// The packets of one recovery set, as found. Descriptions and slice
// checksums are kept once per distinct body, so that copies (every volume
// repeats them) are one and packets that differ are seen.
struct TGathered {
  std::optional<TMainPacket> Main;
  std::map<TMd5Digest, std::vector<TFileDescriptionPacket>> Descriptions;  // by file ID
  std::map<TMd5Digest, std::vector<TSliceChecksumPacket>> SliceSums;       // by file ID
  std::map<std::uint32_t, std::vector<TFoundRecovery>> Recovery;           // by exponent
  std::vector<std::string> FoundIn;
  std::size_t FirstSeen = 0;
};

bool SameDescription(const TFileDescriptionPacket& a, const TFileDescriptionPacket& b) {
  return a.FileMd5 == b.FileMd5 && a.HeadMd5 == b.HeadMd5 && a.Length == b.Length && a.Name == b.Name;
}

bool SameSums(const TSliceChecksumPacket& a, const TSliceChecksumPacket& b) { return a.Slices == b.Slices; }

// A packet whose header has been read, being hashed as the pass goes on.
struct TCandidate {
  std::int64_t At = 0;
  std::int64_t End = 0;
  TPacketHeader Head;
  TMd5 Md5;
  std::int64_t HashedTo = 0;  // the next byte to hash
  bool Judged = false;
  bool Whole = false;
};

class TScanner {
public:
  std::map<TMd5Digest, TGathered> Sets;
  int Damaged = 0;

  void Scan(os::TReadFile& file) {
    FFile = &file;
    FSize = file.Size();
    FQueue.clear();
    FAcceptedEnd = 0;
    std::string window;       // the bytes [windowStart, windowStart + window.size())
    std::int64_t windowStart = 0;
    std::int64_t next = 0;    // the next byte to read
    std::int64_t scanFrom = 0;  // the first place not yet looked at for a magic
    std::string chunk(ScanChunk, '\0');
    while (next < FSize) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(FSize - next, static_cast<std::int64_t>(chunk.size())));
      const std::size_t got = os::FillAt(file, next, chunk.data(), want);
      if (got == 0) break;  // the file shrank: what is left can't be whole
      next += static_cast<std::int64_t>(got);
      // Only the bytes from scanFrom on are kept: a header not yet whole.
      window.erase(0, static_cast<std::size_t>(scanFrom - windowStart));
      windowStart = scanFrom;
      window.append(chunk.data(), got);
      scanFrom = ScanWindow(window, windowStart, scanFrom, next);
    }
    // What could not be hashed to its end (the file shrank) is not whole.
    for (TCandidate& candidate : FQueue) {
      if (!candidate.Judged) candidate.Judged = true;
    }
    JudgeAndTake();
  }

private:
  os::TReadFile* FFile = nullptr;
  std::int64_t FSize = 0;
  std::deque<TCandidate> FQueue;  // by their start: open and judged ones
  std::int64_t FAcceptedEnd = 0;  // the end of the last whole packet taken

  // Hashes the window's bytes [from, to) into every open candidate that
  // covers them (each from where it stands).
  void HashOpen(const std::string& window, std::int64_t windowStart, std::int64_t from, std::int64_t to) {
    for (TCandidate& candidate : FQueue) {
      if (candidate.Judged) continue;
      const std::int64_t begin = std::max(candidate.HashedTo, from);
      const std::int64_t end = std::min(candidate.End, to);
      if (begin < end) {
        candidate.Md5.Update(window.data() + (begin - windowStart), static_cast<std::size_t>(end - begin));
        candidate.HashedTo = end;
      }
      JudgeIfHashed(candidate);
    }
  }

  // A candidate hashed to its end is judged at once: only those still
  // being hashed count against MaxOpen.
  static void JudgeIfHashed(TCandidate& candidate) {
    if (candidate.Judged || candidate.HashedTo < candidate.End) return;
    candidate.Judged = true;
    candidate.Whole = candidate.Md5.Final() == candidate.Head.PacketMd5;
  }

  // Goes through the window from `scanFrom` in step with the hashing: the
  // open candidates are hashed up to each magic found, a candidate is
  // opened there, and so on to the window's end, so that a byte is hashed
  // only by the candidates open when the pass reaches it. Returns where the
  // next look for a magic starts.
  std::int64_t ScanWindow(const std::string& window, std::int64_t windowStart, std::int64_t scanFrom,
                          std::int64_t windowEnd) {
    const std::string_view view(window);
    std::int64_t hashed = windowStart;  // the open candidates stand here or past it
    while (true) {
      const std::size_t found = view.find(Magic, static_cast<std::size_t>(scanFrom - windowStart));
      std::int64_t at = found == std::string_view::npos ? windowEnd : windowStart + static_cast<std::int64_t>(found);
      const bool whole = found != std::string_view::npos && at + static_cast<std::int64_t>(kPacketHeaderSize) <= windowEnd;
      HashOpen(window, windowStart, hashed, whole ? at : windowEnd);
      JudgeAndTake();
      if (!whole) {
        if (found == std::string_view::npos)
          return std::max(scanFrom, windowEnd - static_cast<std::int64_t>(Magic.size() - 1));  // a magic across the end
        return windowEnd < FSize ? at : windowEnd;  // a header not all read yet, or cut off by the file's end
      }
      hashed = at;
      scanFrom = at + 1;
      if (at < FAcceptedEnd) continue;  // data of a whole packet
      Open(window, windowStart, at);
      JudgeAndTake();
    }
  }

  void Open(const std::string& window, std::int64_t windowStart, std::int64_t at) {
    const auto* header = reinterpret_cast<const unsigned char*>(window.data() + (at - windowStart));
    const std::optional<TPacketHeader> head = ReadPacketHeader({header, kPacketHeaderSize});
    // The length is held against the file before anything is hashed.
    if (!head || head->Length > static_cast<std::uint64_t>(FSize - at)) {
      ++Damaged;
      return;
    }
    const bool recovery = head->Type == kRecoverySlicePacketType;
    const auto length = static_cast<std::int64_t>(head->Length);
    if ((recovery && length < static_cast<std::int64_t>(kRecoveryDataOffset)) || (!recovery && length > MaxReadPacket)) {
      ++Damaged;
      return;
    }
    TCandidate candidate;
    candidate.At = at;
    candidate.End = at + length;
    candidate.Head = *head;
    candidate.Md5.Update(header + HashedFrom, kPacketHeaderSize - HashedFrom);
    candidate.HashedTo = at + static_cast<std::int64_t>(kPacketHeaderSize);
    JudgeIfHashed(candidate);
    FQueue.push_back(std::move(candidate));
    GiveUpPastBounds();
  }

  void GiveUpPastBounds() {
    std::size_t open = 0;
    for (const TCandidate& candidate : FQueue) open += candidate.Judged ? 0 : 1;
    while (open > MaxOpen) {
      TCandidate* furthest = nullptr;
      for (TCandidate& candidate : FQueue)
        if (!candidate.Judged && (furthest == nullptr || candidate.End >= furthest->End)) furthest = &candidate;
      furthest->Judged = true;  // not whole
      --open;
    }
  }

  // Takes, in the order of their starts, each judged candidate: a whole
  // packet, and every candidate inside it dropped as its data.
  void JudgeAndTake() {
    if (FQueue.size() > MaxWaiting && !FQueue.front().Judged) FQueue.front().Judged = true;
    while (!FQueue.empty() && FQueue.front().Judged) {
      TCandidate candidate = std::move(FQueue.front());
      FQueue.pop_front();
      if (!candidate.Whole || !Take(candidate)) {
        ++Damaged;
        continue;
      }
      FAcceptedEnd = candidate.End;
      while (!FQueue.empty() && FQueue.front().At < candidate.End) FQueue.pop_front();
    }
  }

  // A whole packet: read again to be parsed (the bytes are checked once
  // more, the file may have changed), except recovery data, read when used.
  bool Take(const TCandidate& candidate) {
    const TPacketHeader& head = candidate.Head;
    const std::int64_t bodyAt = candidate.At + static_cast<std::int64_t>(kPacketHeaderSize);
    if (head.Type == kRecoverySlicePacketType) {
      char exponentBytes[4];
      if (os::FillAt(*FFile, bodyAt, exponentBytes, 4) != 4) return false;
      const std::optional<std::uint32_t> exponent =
          ParseRecoverySliceExponent({reinterpret_cast<const unsigned char*>(exponentBytes), 4});
      if (!exponent || *exponent > kMaxRecoveryExponent) return false;
      SetOf(head.SetId).Recovery[*exponent].push_back(
          {FFile->Path(), candidate.At + static_cast<std::int64_t>(kRecoveryDataOffset),
           candidate.End - candidate.At - static_cast<std::int64_t>(kRecoveryDataOffset), head.PacketMd5});
      return true;
    }
    const bool needed = head.Type == kMainPacketType || head.Type == kFileDescriptionPacketType ||
                        head.Type == kSliceChecksumPacketType;
    // Other packets (creator, comments, packets of later tools) are whole
    // but not needed.
    if (!needed) return true;
    std::string body(static_cast<std::size_t>(candidate.End - bodyAt), '\0');
    if (os::FillAt(*FFile, bodyAt, body.data(), body.size()) != body.size()) return false;
    TMd5 md5;
    unsigned char hashedHead[kPacketHeaderSize - HashedFrom];
    std::memcpy(hashedHead, head.SetId.data(), 16);
    std::memcpy(hashedHead + 16, head.Type.data(), 16);
    md5.Update(hashedHead, sizeof hashedHead);
    md5.Update(body);
    if (md5.Final() != head.PacketMd5) return false;
    if (head.Type == kMainPacketType) {
      const std::optional<TMainPacket> main = ParseMainBody(Bytes(body));
      // The set ID is the MD5 of the main packet's body.
      if (!main || Md5Of(body.data(), body.size()) != head.SetId) return false;
      TGathered& set = SetOf(head.SetId);
      if (!set.Main) set.Main = *main;
    } else if (head.Type == kFileDescriptionPacketType) {
      std::optional<TFileDescriptionPacket> description = ParseFileDescriptionBody(Bytes(body));
      if (!description) return false;
      auto& known = SetOf(head.SetId).Descriptions[description->FileId];
      if (std::none_of(known.begin(), known.end(), [&](const auto& d) { return SameDescription(d, *description); }))
        known.push_back(std::move(*description));
    } else {
      std::optional<TSliceChecksumPacket> sums = ParseSliceChecksumBody(Bytes(body));
      if (!sums) return false;
      auto& known = SetOf(head.SetId).SliceSums[sums->FileId];
      if (std::none_of(known.begin(), known.end(), [&](const auto& s) { return SameSums(s, *sums); }))
        known.push_back(std::move(*sums));
    }
    return true;
  }

  TGathered& SetOf(const TMd5Digest& id) {
    auto [it, added] = Sets.try_emplace(id);
    if (added) it->second.FirstSeen = Sets.size();
    std::vector<std::string>& in = it->second.FoundIn;
    if (in.empty() || in.back() != FFile->Path()) in.push_back(FFile->Path());
    return it->second;
  }
};

// Slices a set can number: the sum is held at the bound once it passes it.
std::uint64_t AddSlices(std::uint64_t sum, std::int64_t more) {
  const std::uint64_t bound = std::uint64_t{kMaxInputSlices} + 1;
  return std::min(bound, sum + static_cast<std::uint64_t>(std::min<std::int64_t>(more, static_cast<std::int64_t>(bound))));
}

// The set of one main packet and the packets found with it.
TParSet Build(const TMd5Digest& id, const TGathered& packets) {
  TParSet set;
  set.SetId = id;
  set.FoundIn = packets.FoundIn;
  // A slice size no file system could hold is no set (and would overflow).
  if (!packets.Main || packets.Main->SliceSize > (std::uint64_t{1} << 62)) return set;
  const TMainPacket& main = *packets.Main;
  set.HasMain = true;
  set.SliceSize = static_cast<std::int64_t>(main.SliceSize);
  // Every file has a slice at least: more files than PAR2 numbers slices
  // are no set, and are not built one by one.
  if (main.RecoveryFileIds.size() > kMaxInputSlices) {
    set.Flaw = {TSetFlaw::TKind::TooManyFiles, {}, 0};
    return set;
  }
  const std::set<TMd5Digest> distinct(main.RecoveryFileIds.begin(), main.RecoveryFileIds.end());
  if (distinct.size() != main.RecoveryFileIds.size()) set.Flaw = {TSetFlaw::TKind::FileTwice, {}, 0};
  std::uint64_t slices = 0;
  for (const TPar2Hash& fileId : main.RecoveryFileIds) {
    TSourceFile file;
    file.Id = fileId;
    file.FirstSlice = static_cast<std::uint32_t>(slices);
    if (const auto found = packets.Descriptions.find(file.Id); found != packets.Descriptions.end()) {
      const TFileDescriptionPacket& description = found->second.front();
      file.Described = true;
      file.Md5 = description.FileMd5;
      file.Md5Head = description.HeadMd5;
      file.Length = description.Length > (std::uint64_t{1} << 62) ? -1 : static_cast<std::int64_t>(description.Length);
      file.Name = description.Name;
      if (found->second.size() > 1 && !set.Flaw) set.Flaw = {TSetFlaw::TKind::DescriptionsDiffer, file.Name, 0};
    }
    if (const auto found = packets.SliceSums.find(file.Id); found != packets.SliceSums.end()) {
      file.HasSliceSums = true;
      for (const TSliceChecksum& sum : found->second.front().Slices) file.Slices.push_back({sum.Md5, sum.Crc32});
      if (found->second.size() > 1 && !set.Flaw) set.Flaw = {TSetFlaw::TKind::SliceSumsDiffer, file.Name, 0};
    }
    if (file.Length > 0) slices = AddSlices(slices, SliceCount(file.Length, set.SliceSize));
    set.Files.push_back(std::move(file));
  }
  set.InputSlices = static_cast<std::uint32_t>(slices);
  // A recovery slice of another size belongs to no set of this slice size.
  // Copies of one packet are one; two whole packets of one exponent that
  // differ leave no way to tell which is the set's.
  for (const auto& [exponent, found] : packets.Recovery) {
    const TFoundRecovery* taken = nullptr;
    for (const TFoundRecovery& each : found) {
      if (each.Length != set.SliceSize) continue;
      if (taken == nullptr) {
        taken = &each;
      } else if (each.PacketMd5 != taken->PacketMd5 && !set.Flaw) {
        set.Flaw = {TSetFlaw::TKind::RecoveryDiffers, {}, exponent};
      }
    }
    if (taken != nullptr) set.Recovery.push_back({static_cast<std::uint16_t>(exponent), taken->Path, taken->Offset});
  }
  return set;
}

}  // namespace

std::int64_t SliceCount(std::int64_t length, std::int64_t sliceSize) {
  return length <= 0 || sliceSize <= 0 ? 0 : (length - 1) / sliceSize + 1;
}

bool TParSet::Complete() const {
  if (!HasMain || Files.empty() || InputSlices > kMaxInputSlices) return false;
  return std::all_of(Files.begin(), Files.end(), [this](const TSourceFile& file) {
    return file.Described && file.HasSliceSums && file.Length >= 0 &&
           static_cast<std::int64_t>(file.Slices.size()) == SliceCount(file.Length, SliceSize);
  });
}

TParScan ScanParFiles(const std::vector<std::string>& paths) {
  TParScan scan;
  TScanner scanner;
  for (const std::string& path : paths) {
    try {
      os::TReadFile file = os::TReadFile::Open(path);
      scanner.Scan(file);
      scan.Read.push_back(path);
    } catch (const os::TFileError& error) {
      scan.Unreadable.push_back(os::FailureText(error.What(), error.Path(), error.Why()));
    }
  }
  scan.DamagedPackets = scanner.Damaged;
  std::vector<std::pair<std::size_t, TParSet>> sets;
  for (const auto& [id, packets] : scanner.Sets) {
    if (!packets.Main) {
      for (const std::string& path : packets.FoundIn)
        if (std::find(scan.Orphans.begin(), scan.Orphans.end(), path) == scan.Orphans.end()) scan.Orphans.push_back(path);
      continue;
    }
    sets.emplace_back(packets.FirstSeen, Build(id, packets));
  }
  std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [first, set] : sets) {
    set.Read = scan.Read;
    set.Unreadable = scan.Unreadable;
    set.DamagedPackets = scan.DamagedPackets;
    scan.Sets.push_back(std::move(set));
  }
  return scan;
}

}  // namespace tavrin::recovery
