#include "recovery/SetCheck.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "platform/Os.h"
#include "platform/ReadAt.h"

namespace tavrin::recovery {

namespace {

bool Stopped(const TCheckPorts& ports) { return ports.Stopped && ports.Stopped(); }

// Bytes read at a time: a slice is hashed in parts, so memory never grows
// with the slice size a set declares.
constexpr std::size_t ReadStep = std::size_t{1} << 20;

// A file no longer than one slice is judged whole by its own MD5 and
// length (its description's): its slice is the file and zeros, and hashing
// those zeros would cost what the set claims, not what is read.
void CheckWhole(const TSourceFile& file, TFileCheck& check, const TCheckPorts& ports) {
  os::TReadFile data = os::TReadFile::Open(check.Path);
  bool intact = data.Size() == file.Length;
  if (intact) {
    std::string buffer(static_cast<std::size_t>(std::min<std::int64_t>(file.Length, ReadStep)), '\0');
    TMd5 md5;
    for (std::int64_t done = 0; done < file.Length && intact;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(file.Length - done, static_cast<std::int64_t>(buffer.size())));
      const std::size_t got = os::FillAt(data, done, buffer.data(), want);
      md5.Update(buffer.data(), got);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(got));
      intact = got == want;
      done += static_cast<std::int64_t>(got);
    }
    intact = intact && md5.Final() == file.Md5;
  }
  check.GoodSlices.assign(check.GoodSlices.size(), intact);
  check.State = intact ? TFileState::Intact : TFileState::Damaged;
}

// Checks the slices of the file at `check.Path` against `file`'s sums.
// False when stopped.
bool CheckSlices(const TParSet& set, const TSourceFile& file, TFileCheck& check, bool useMd5,
                 const TCheckPorts& ports) {
  if (file.Slices.size() <= 1) {
    CheckWhole(file, check, ports);
    return !Stopped(ports);
  }
  os::TReadFile data = os::TReadFile::Open(check.Path);
  // Past the first slice, every slice but the last is full: the padding of
  // the last is less than the bytes read before it.
  std::string buffer(static_cast<std::size_t>(std::min<std::int64_t>(set.SliceSize, ReadStep)), '\0');
  // A file longer than its description is damaged whatever its slices say:
  // its extra bytes must never reach a join.
  bool intact = data.Size() == file.Length;
  for (std::size_t s = 0; s < file.Slices.size(); ++s) {
    if (Stopped(ports)) return false;
    const std::int64_t start = static_cast<std::int64_t>(s) * set.SliceSize;
    const std::int64_t inFile = std::min(set.SliceSize, file.Length - start);
    // A slice the file on disk does not hold all of is lost: nothing of it
    // is hashed (the file may be far shorter than its description).
    if (start + inFile > data.Size()) {
      check.GoodSlices[s] = false;
      intact = false;
      continue;
    }
    TCrc32 crc;
    TMd5 md5;
    bool whole = true;
    std::int64_t done = 0;
    while (done < set.SliceSize) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(set.SliceSize - done, static_cast<std::int64_t>(buffer.size())));
      // The file's bytes of the slice, then zeros past its declared length.
      const auto fromFile = static_cast<std::size_t>(std::clamp<std::int64_t>(inFile - done, 0, static_cast<std::int64_t>(want)));
      const std::size_t got = fromFile == 0 ? 0 : os::FillAt(data, start + done, buffer.data(), fromFile);
      if (got < fromFile) whole = false;
      std::memset(buffer.data() + got, 0, want - got);
      crc.Update(buffer.data(), want);
      if (useMd5) md5.Update(buffer.data(), want);
      if (ports.Progress) ports.Progress(static_cast<std::int64_t>(got));
      done += static_cast<std::int64_t>(want);
    }
    const bool good = whole && crc.Value() == file.Slices[s].Crc32 && (!useMd5 || md5.Final() == file.Slices[s].Md5);
    check.GoodSlices[s] = good;
    intact = intact && good;
  }
  check.State = intact ? TFileState::Intact : TFileState::Damaged;
  return true;
}

}  // namespace

std::optional<TSetCheck> CheckSet(const TParSet& set, const std::string& folder, const TCheckPorts& ports) {
  TSetCheck result;
  result.RecoverySlices = set.Recovery.size();
  for (const TSourceFile& file : set.Files) {
    TFileCheck check;
    check.Name = file.Name;
    check.GoodSlices.assign(file.Slices.size(), false);
    if (!file.PieceOfSet) {
      check.State = TFileState::Outside;
    } else {
      check.Path = folder + file.Name;
      // 1 intact, 0 damaged, -1 unknown (by another source).
      int known = -1;
      if (ports.Known) {
        if (const std::optional<bool> said = ports.Known(file.Name)) known = *said ? 1 : 0;
      }
      if (os::KindOf(check.Path) != os::TKind::File) {
        check.State = TFileState::Missing;
      } else if (known == 1) {
        check.State = TFileState::Intact;
        check.GoodSlices.assign(file.Slices.size(), true);
        if (ports.Progress) ports.Progress(file.Length);
      } else {
        if (ports.Checking) ports.Checking(file.Name);
        // Damage another source has found is located by CRC-32; where PAR2
        // is the only judge, MD5 makes each slice's check as strong as its.
        if (!CheckSlices(set, file, check, known != 0, ports)) return std::nullopt;
        // The other source said damaged: so it is, whatever the slices say
        // (its length, or bytes the CRC-32 can't tell apart).
        if (known == 0) check.State = TFileState::Damaged;
      }
    }
    for (std::size_t s = 0; s < check.GoodSlices.size(); ++s)
      if (!check.GoodSlices[s]) result.Lost.push_back(file.FirstSlice + static_cast<std::uint32_t>(s));
    result.Files.push_back(std::move(check));
  }
  return result;
}

}  // namespace tavrin::recovery
