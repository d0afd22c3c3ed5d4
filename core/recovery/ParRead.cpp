#include "recovery/ParRead.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "text/PathScan.h"
#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"
#include "recovery/ParNames.h"

namespace tavrin::recovery {

namespace {

constexpr std::size_t HashedFrom = 32;  // the packet MD5 covers set ID, type and body
const std::string_view Magic(reinterpret_cast<const char*>(kPacketMagic.data()), kPacketMagic.size());

// Packets other than recovery slices are read whole. The largest a real set
// has is a main packet or slice checksums for 32,768 slices (under 1 MiB):
// a header that claims more is damage, not a packet to allocate for.
constexpr std::int64_t MaxReadPacket = std::int64_t{16} << 20;
// Reads while scanning for headers and hashing recovery packets.
constexpr std::size_t ScanChunk = std::size_t{1} << 20;

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The packets of one recovery set, as found.
struct TGathered {
  std::optional<TMainPacket> Main;
  std::map<TMd5Digest, TFileDescriptionPacket> Descriptions;  // by file ID
  std::map<TMd5Digest, TSliceChecksumPacket> SliceSums;       // by file ID
  std::map<std::uint32_t, TRecoveryData> Recovery;  // exponent -> where
  std::map<std::uint32_t, std::int64_t> RecoveryLength;  // exponent -> data bytes
  std::size_t FirstSeen = 0;
};

class TScanner {
public:
  std::map<TMd5Digest, TGathered> Sets;
  int Damaged = 0;

  void Scan(os::TReadFile& file) {
    const std::int64_t size = file.Size();
    std::int64_t pos = 0;
    while (pos + static_cast<std::int64_t>(kPacketHeaderSize) <= size) {
      const std::optional<std::int64_t> at = FindMagic(file, pos, size);
      if (!at) break;
      pos = Take(file, *at, size) ? *at + FLength : *at + static_cast<std::int64_t>(Magic.size());
    }
  }

private:
  std::int64_t FLength = 0;
  std::string FBuffer;

  std::optional<std::int64_t> FindMagic(os::TReadFile& file, std::int64_t from, std::int64_t size) {
    FBuffer.resize(ScanChunk);
    while (from + static_cast<std::int64_t>(Magic.size()) <= size) {
      const std::size_t got = os::FillAt(file, from, FBuffer.data(), FBuffer.size());
      const std::string_view chunk(FBuffer.data(), got);
      const std::size_t found = chunk.find(Magic);
      if (found != std::string_view::npos) return from + static_cast<std::int64_t>(found);
      if (got < Magic.size()) break;
      from += static_cast<std::int64_t>(got - (Magic.size() - 1));  // a magic across the boundary
    }
    return std::nullopt;
  }

  // Takes the packet whose header is at `at` when it is whole; FLength is
  // then its length.
  bool Take(os::TReadFile& file, std::int64_t at, std::int64_t size) {
    unsigned char header[kPacketHeaderSize];
    if (os::FillAt(file, at, reinterpret_cast<char*>(header), kPacketHeaderSize) != kPacketHeaderSize) return false;
    const std::optional<TPacketHeader> head = ReadPacketHeader(header);
    if (!head || head->Length > static_cast<std::uint64_t>(size - at)) return Bad();
    FLength = static_cast<std::int64_t>(head->Length);
    TMd5 md5;
    md5.Update(header + HashedFrom, kPacketHeaderSize - HashedFrom);
    if (head->Type == kRecoverySlicePacketType) {
      if (FLength < static_cast<std::int64_t>(kRecoveryDataOffset)) return Bad();
      // Hashed as it lies in the file; the data is read again when used.
      std::string exponentBytes(4, '\0');
      std::int64_t pos = at + static_cast<std::int64_t>(kPacketHeaderSize);
      const std::int64_t end = at + FLength;
      if (os::FillAt(file, pos, exponentBytes.data(), 4) != 4) return Bad();
      FBuffer.resize(ScanChunk);
      while (pos < end) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, static_cast<std::int64_t>(FBuffer.size())));
        const std::size_t got = os::FillAt(file, pos, FBuffer.data(), want);
        if (got != want) return Bad();
        md5.Update(FBuffer.data(), got);
        pos += static_cast<std::int64_t>(got);
      }
      if (md5.Final() != head->PacketMd5) return Bad();
      const std::optional<std::uint32_t> exponent = ParseRecoverySliceExponent(Bytes(exponentBytes));
      if (!exponent || *exponent > kMaxRecoveryExponent) return Bad();
      TGathered& set = SetOf(head->SetId);
      if (!set.Recovery.count(*exponent)) {
        set.Recovery[*exponent] = {static_cast<std::uint16_t>(*exponent), file.Path(),
                                   at + static_cast<std::int64_t>(kRecoveryDataOffset)};
        set.RecoveryLength[*exponent] = FLength - static_cast<std::int64_t>(kRecoveryDataOffset);
      }
      return true;
    }
    if (FLength > MaxReadPacket) return Bad();
    std::string body(static_cast<std::size_t>(FLength) - kPacketHeaderSize, '\0');
    if (os::FillAt(file, at + static_cast<std::int64_t>(kPacketHeaderSize), body.data(), body.size()) != body.size())
      return Bad();
    md5.Update(body);
    if (md5.Final() != head->PacketMd5) return Bad();
    if (head->Type == kMainPacketType) {
      const std::optional<TMainPacket> main = ParseMainBody(Bytes(body));
      // The set ID is the MD5 of the main packet's body.
      if (!main || Md5Of(body.data(), body.size()) != head->SetId) return Bad();
      TGathered& set = SetOf(head->SetId);
      if (!set.Main) set.Main = *main;
    } else if (head->Type == kFileDescriptionPacketType) {
      std::optional<TFileDescriptionPacket> description = ParseFileDescriptionBody(Bytes(body));
      if (!description) return Bad();
      SetOf(head->SetId).Descriptions.emplace(description->FileId, std::move(*description));
    } else if (head->Type == kSliceChecksumPacketType) {
      std::optional<TSliceChecksumPacket> sums = ParseSliceChecksumBody(Bytes(body));
      if (!sums) return Bad();
      SetOf(head->SetId).SliceSums.emplace(sums->FileId, std::move(*sums));
    }
    // Other packets (creator, comments, packets of later tools) are whole
    // but not needed.
    return true;
  }

  bool Bad() {
    ++Damaged;
    return false;
  }

  TGathered& SetOf(const TMd5Digest& id) {
    auto [it, added] = Sets.try_emplace(id);
    if (added) it->second.FirstSeen = Sets.size();
    return it->second;
  }
};

// Fills `set` from the packets of one recovery set.
void Build(TParSet& set, const TMd5Digest& id, const TGathered& packets) {
  set.SetId = id;
  set.Files.clear();
  set.Recovery.clear();
  set.HasMain = false;
  if (!packets.Main || packets.Main->SliceSize > (std::uint64_t{1} << 40)) return;
  const TMainPacket& main = *packets.Main;
  set.HasMain = true;
  set.SliceSize = static_cast<std::int64_t>(main.SliceSize);
  std::uint64_t slices = 0;
  for (const TPar2Hash& fileId : main.RecoveryFileIds) {
    TSourceFile file;
    file.Id = fileId;
    file.FirstSlice = static_cast<std::uint32_t>(std::min<std::uint64_t>(slices, UINT32_MAX));
    if (const auto found = packets.Descriptions.find(file.Id); found != packets.Descriptions.end()) {
      const TFileDescriptionPacket& description = found->second;
      file.Described = true;
      file.Md5 = description.FileMd5;
      file.Md5Head = description.HeadMd5;
      file.Length = description.Length > (std::uint64_t{1} << 62) ? -1 : static_cast<std::int64_t>(description.Length);
      file.Name = description.Name;
      file.PlainName = IsNameInItsFolder(file.Name);
    }
    if (const auto found = packets.SliceSums.find(file.Id); found != packets.SliceSums.end()) {
      file.HasSliceSums = true;
      for (const TSliceChecksum& sum : found->second.Slices) file.Slices.push_back({sum.Md5, sum.Crc32});
    }
    if (file.Length > 0) slices += static_cast<std::uint64_t>(SliceCount(file.Length, set.SliceSize));
    set.Files.push_back(std::move(file));
  }
  set.InputSlices = static_cast<std::uint32_t>(std::min<std::uint64_t>(slices, UINT32_MAX));
  for (const auto& [exponent, where] : packets.Recovery)
    if (packets.RecoveryLength.at(exponent) == set.SliceSize) set.Recovery.push_back(where);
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

TParSet ReadParSet(const std::vector<std::string>& paths) {
  TParSet set;
  TScanner scanner;
  for (const std::string& path : paths) {
    try {
      os::TReadFile file = os::TReadFile::Open(path);
      scanner.Scan(file);
      set.Read.push_back(path);
    } catch (const os::TFileError& error) {
      set.Unreadable.push_back(os::FailureText(error.What(), error.Path(), error.Why()));
    }
  }
  set.DamagedPackets = scanner.Damaged;

  // The complete set with the most recovery slices, else the first with a
  // main packet, so that what is missing can be said.
  const TGathered* best = nullptr;
  TParSet chosen;
  for (const auto& [id, packets] : scanner.Sets) {
    TParSet candidate;
    Build(candidate, id, packets);
    if (!candidate.HasMain) continue;
    const bool better =
        best == nullptr || (candidate.Complete() && !chosen.Complete()) ||
        (candidate.Complete() == chosen.Complete() &&
         (candidate.Recovery.size() > chosen.Recovery.size() ||
          (candidate.Recovery.size() == chosen.Recovery.size() && packets.FirstSeen < best->FirstSeen)));
    if (better) {
      best = &packets;
      chosen = std::move(candidate);
    }
  }
  if (best != nullptr) {
    chosen.Read = std::move(set.Read);
    chosen.Unreadable = std::move(set.Unreadable);
    chosen.DamagedPackets = set.DamagedPackets;
    return chosen;
  }
  return set;
}

}  // namespace tavrin::recovery
