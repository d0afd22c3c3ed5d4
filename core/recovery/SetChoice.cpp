#include "recovery/SetChoice.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/Files.h"
#include "platform/ReadAt.h"
#include "recovery/Par2Packets.h"
#include "text/PathScan.h"

namespace tavrin::recovery {

namespace {

void AddOnce(std::vector<std::string>& paths, const std::string& path) {
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

// Marks the files whose names are pieces of the set; the first name that
// is none, or that two files share, is the set's flaw.
void MarkNames(TParSet& set, std::string_view stemName) {
  std::set<std::string> seen;
  for (TSourceFile& file : set.Files) {
    if (!file.Described) continue;
    file.PieceOfSet = IsPieceNameOf(file.Name, stemName);
    if (set.Flaw) continue;
    if (!file.PieceOfSet)
      set.Flaw = {TSetFlaw::TKind::NotAPiece, file.Name, 0};
    else if (!seen.insert(file.Name).second)
      set.Flaw = {TSetFlaw::TKind::NameTwice, file.Name, 0};
  }
}

// The MD5 of the first 16 KiB of each piece on disk, read once whichever
// sets ask.
class THeads {
public:
  explicit THeads(std::string folder) : FFolder(std::move(folder)) {}

  std::optional<TMd5Digest> Of(const std::string& name) {
    const auto known = FHeads.find(name);
    if (known != FHeads.end()) return known->second;
    std::optional<TMd5Digest> head;
    try {
      os::TReadFile file = os::TReadFile::Open(FFolder + name);
      std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kFileIdHeadSize)), '\0');
      const std::size_t got = os::FillAt(file, 0, bytes.data(), bytes.size());
      head = Md5Of(bytes.data(), got);
    } catch (const os::TFileError&) {
      // Not there, or not a file that reads: it matches nothing.
    }
    FHeads.emplace(name, head);
    return head;
  }

private:
  std::string FFolder;
  std::map<std::string, std::optional<TMd5Digest>> FHeads;
};

std::size_t Matches(const TParSet& set, THeads& heads) {
  std::size_t matches = 0;
  for (const TSourceFile& file : set.Files) {
    if (!file.PieceOfSet) continue;
    const std::optional<TMd5Digest> head = heads.Of(file.Name);
    if (head && *head == file.Md5Head) ++matches;
  }
  return matches;
}

}  // namespace

bool IsPieceNameOf(std::string_view name, std::string_view stemName) {
  if (stemName.empty() || name.size() < stemName.size() + 4) return false;
  if (name.substr(0, stemName.size()) != stemName || name[stemName.size()] != '.') return false;
  const std::string_view digits = name.substr(stemName.size() + 1);
  return digits.size() >= 3 && digits.size() <= 18 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TParSet ReadParSet(const std::vector<std::string>& paths, const std::string& stem) {
  TParScan scan = ScanParFiles(paths);
  const std::string index = stem + ".par2";
  THeads heads(FolderPart(stem));
  for (TParSet& set : scan.Sets) MarkNames(set, FileNamePart(stem));

  // The usable sets that match the most pieces (with one alone, no piece
  // need be read).
  std::vector<std::size_t> best;
  std::size_t most = 0;
  const auto usable = std::count_if(scan.Sets.begin(), scan.Sets.end(), [](const TParSet& set) { return set.Complete() && !set.Flaw; });
  for (std::size_t s = 0; s < scan.Sets.size(); ++s) {
    const TParSet& set = scan.Sets[s];
    if (!set.Complete() || set.Flaw) continue;
    const std::size_t matches = usable > 1 ? Matches(set, heads) : 0;
    if (best.empty() || matches > most) {
      best = {s};
      most = matches;
    } else if (matches == most) {
      best.push_back(s);
    }
  }
  if (best.size() > 1) {
    std::vector<std::size_t> inIndex;
    for (std::size_t s : best) {
      const std::vector<std::string>& in = scan.Sets[s].FoundIn;
      if (std::find(in.begin(), in.end(), index) != in.end()) inIndex.push_back(s);
    }
    if (inIndex.size() == 1) best = inIndex;
  }

  TParSet chosen;
  std::optional<std::size_t> taken;
  if (best.size() == 1) {
    taken = best.front();
  } else if (best.empty()) {
    // Nothing usable: the first complete set (its flaw can be told), else
    // the first with a main packet (what it lacks can be told).
    for (std::size_t s = 0; s < scan.Sets.size() && !taken; ++s)
      if (scan.Sets[s].Complete()) taken = s;
    if (!taken && !scan.Sets.empty()) taken = 0;
  }
  if (taken) {
    chosen = std::move(scan.Sets[*taken]);
  } else {
    for (std::size_t s : best)
      for (const std::string& path : scan.Sets[s].FoundIn) AddOnce(chosen.Tied, path);
    chosen.Read = scan.Read;
    chosen.Unreadable = scan.Unreadable;
    chosen.DamagedPackets = scan.DamagedPackets;
  }
  for (std::size_t s = 0; s < scan.Sets.size(); ++s) {
    if (taken && s == *taken) continue;
    if (!taken && std::find(best.begin(), best.end(), s) != best.end()) continue;
    for (const std::string& path : scan.Sets[s].FoundIn) AddOnce(chosen.OtherSets, path);
  }
  for (const std::string& path : scan.Orphans) AddOnce(chosen.OtherSets, path);
  return chosen;
}

}  // namespace tavrin::recovery
