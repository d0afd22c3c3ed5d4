#include "recovery/ParRead.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "recovery/ParNames.h"

namespace tavrin::recovery {

namespace {

// The packet header: magic, length, the packet's MD5 (of everything from the
// set ID on), the recovery set ID and the packet type.
constexpr std::string_view Magic("PAR2\0PKT", 8);
constexpr std::size_t HeaderSize = 64;
constexpr std::size_t HashedFrom = 32;  // the packet MD5 covers set ID, type and body
constexpr std::string_view MainType("PAR 2.0\0Main\0\0\0\0", 16);
constexpr std::string_view FileDescType("PAR 2.0\0FileDesc", 16);
constexpr std::string_view IfscType("PAR 2.0\0IFSC\0\0\0\0", 16);
constexpr std::string_view RecoveryType("PAR 2.0\0RecvSlic", 16);

// Packets other than recovery slices are read whole. The largest a real set
// has is a main packet or slice checksums for 32,768 slices (under 1 MiB):
// a header that claims more is damage, not a packet to allocate for.
constexpr std::int64_t MaxReadPacket = std::int64_t{16} << 20;
// Reads while scanning for headers and hashing recovery packets.
constexpr std::size_t ScanChunk = std::size_t{1} << 20;

std::uint64_t Le64(const char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

std::uint32_t Le32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

TMd5Digest DigestAt(const char* at) {
  TMd5Digest digest;
  std::memcpy(digest.data(), at, digest.size());
  return digest;
}

// The packets of one recovery set, as found.
struct TGathered {
  std::optional<std::string> Main;  // body
  std::map<TMd5Digest, std::string> Descriptions;  // file ID -> body
  std::map<TMd5Digest, std::string> SliceSums;      // file ID -> body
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
    while (pos + static_cast<std::int64_t>(HeaderSize) <= size) {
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
      const std::size_t got = os::ReadAt(file, from, FBuffer.data(), FBuffer.size());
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
    char header[HeaderSize];
    if (os::ReadAt(file, at, header, HeaderSize) != HeaderSize) return false;
    const std::uint64_t length = Le64(header + 8);
    if (length < HeaderSize || length % 4 != 0 || length > static_cast<std::uint64_t>(size - at)) {
      ++Damaged;
      return false;
    }
    FLength = static_cast<std::int64_t>(length);
    const std::string_view type(header + 48, 16);
    const TMd5Digest claimed = DigestAt(header + 16);
    const TMd5Digest setId = DigestAt(header + 32);
    TMd5 md5;
    md5.Update(header + HashedFrom, HeaderSize - HashedFrom);
    if (type == RecoveryType) {
      if (FLength < static_cast<std::int64_t>(HeaderSize + 4)) return Bad();
      // Hashed as it lies in the file; the data is read again when used.
      char exponentBytes[4];
      std::int64_t pos = at + static_cast<std::int64_t>(HeaderSize);
      const std::int64_t end = at + FLength;
      if (os::ReadAt(file, pos, exponentBytes, 4) != 4) return Bad();
      FBuffer.resize(ScanChunk);
      while (pos < end) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, static_cast<std::int64_t>(FBuffer.size())));
        const std::size_t got = os::ReadAt(file, pos, FBuffer.data(), want);
        if (got != want) return Bad();
        md5.Update(FBuffer.data(), got);
        pos += static_cast<std::int64_t>(got);
      }
      if (md5.Final() != claimed) return Bad();
      const std::uint32_t exponent = Le32(exponentBytes);
      if (exponent > 65534) return Bad();
      TGathered& set = SetOf(setId);
      if (!set.Recovery.count(exponent)) {
        set.Recovery[exponent] = {static_cast<std::uint16_t>(exponent), file.Path(), at + static_cast<std::int64_t>(HeaderSize) + 4};
        set.RecoveryLength[exponent] = FLength - static_cast<std::int64_t>(HeaderSize) - 4;
      }
      return true;
    }
    if (FLength > MaxReadPacket) return Bad();
    std::string body(static_cast<std::size_t>(FLength) - HeaderSize, '\0');
    if (os::ReadAt(file, at + static_cast<std::int64_t>(HeaderSize), body.data(), body.size()) != body.size()) return Bad();
    md5.Update(body);
    if (md5.Final() != claimed) return Bad();
    if (type == MainType) {
      // The set ID is the MD5 of the main packet's body.
      if (Md5Of(body.data(), body.size()) != setId) return Bad();
      TGathered& set = SetOf(setId);
      if (!set.Main) set.Main = std::move(body);
    } else if (type == FileDescType) {
      if (body.size() < 56) return Bad();
      SetOf(setId).Descriptions.emplace(DigestAt(body.data()), std::move(body));
    } else if (type == IfscType) {
      if (body.size() < 16 || (body.size() - 16) % 20 != 0) return Bad();
      SetOf(setId).SliceSums.emplace(DigestAt(body.data()), std::move(body));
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
  if (!packets.Main) return;
  const std::string& main = *packets.Main;
  if (main.size() < 12) return;
  const std::uint64_t sliceSize = Le64(main.data());
  const std::uint32_t count = Le32(main.data() + 8);
  if (sliceSize == 0 || sliceSize % 4 != 0 || sliceSize > (std::uint64_t{1} << 40) ||
      (main.size() - 12) % 16 != 0 || count > (main.size() - 12) / 16)
    return;
  set.HasMain = true;
  set.SliceSize = static_cast<std::int64_t>(sliceSize);
  std::uint64_t slices = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    TSourceFile file;
    file.Id = DigestAt(main.data() + 12 + 16 * i);
    file.FirstSlice = static_cast<std::uint32_t>(std::min<std::uint64_t>(slices, UINT32_MAX));
    if (const auto found = packets.Descriptions.find(file.Id); found != packets.Descriptions.end()) {
      const std::string& body = found->second;
      file.Described = true;
      file.Md5 = DigestAt(body.data() + 16);
      file.Md5Head = DigestAt(body.data() + 32);
      const std::uint64_t length = Le64(body.data() + 48);
      file.Length = length > (std::uint64_t{1} << 62) ? -1 : static_cast<std::int64_t>(length);
      file.Name = body.substr(56);
      while (!file.Name.empty() && file.Name.back() == '\0') file.Name.pop_back();
      file.PlainName = IsPlainFileName(file.Name);
    }
    if (const auto found = packets.SliceSums.find(file.Id); found != packets.SliceSums.end()) {
      const std::string& body = found->second;
      file.HasSliceSums = true;
      for (std::size_t at = 16; at + 20 <= body.size(); at += 20)
        file.Slices.push_back({DigestAt(body.data() + at), Le32(body.data() + at + 16)});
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
  if (!HasMain || Files.empty() || InputSlices > 32768) return false;
  return std::all_of(Files.begin(), Files.end(), [this](const TSourceFile& file) {
    return file.Described && file.HasSliceSums && file.Length >= 0 &&
           static_cast<std::int64_t>(file.Slices.size()) == SliceCount(file.Length, SliceSize);
  });
}

const TSourceFile* TParSet::FileNamed(const std::string& name) const {
  for (const TSourceFile& file : Files)
    if (file.Described && file.Name == name) return &file;
  return nullptr;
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
