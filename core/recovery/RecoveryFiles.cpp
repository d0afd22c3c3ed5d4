#include "recovery/RecoveryFiles.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/Listing.h"
#include "platform/Replace.h"

namespace tavrin::recovery {

namespace {

std::string_view AsText(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The files of the stage, written in exponent order as the passes give the
// recovery slices; all committed at the end.
class TFilesWriter {
public:
  TFilesWriter(const TRecoveryRequest& request, const TPar2Set& set, std::vector<TRecoveryFile> files,
               const os::TSystem& system)
      : FRequest(request), FSet(set), FFiles(std::move(files)), FSystem(system) {}

  void SetCritical(std::vector<unsigned char> critical) { FCritical = std::move(critical); }

  void AddSlice(std::uint32_t exponent, const unsigned char* data) {
    if (FCurrent == FOpen.size()) Open();
    const std::span<const unsigned char> slice(data, static_cast<std::size_t>(FSet.SliceSize()));
    const auto head = RecoverySlicePacketHead(FSet.SetId(), exponent, slice);
    os::TReplaceFile& file = FOpen.back();
    file.Write({reinterpret_cast<const char*>(head.data()), head.size()});
    file.Write({reinterpret_cast<const char*>(slice.data()), slice.size()});
    const TRecoveryFile& plan = FFiles[FCurrent];
    if (static_cast<std::int64_t>(exponent) == plan.First + plan.Count - 1) {
      file.Write(AsText(FSet.CreatorPacket()));
      ++FCurrent;
    }
  }

  // The index, then every file under its name.
  std::vector<std::string> Commit() {
    const std::string indexName = IndexFileName(FRequest.Stem);
    std::vector<unsigned char> index = FCritical;
    const std::vector<unsigned char> creator = FSet.CreatorPacket();
    index.insert(index.end(), creator.begin(), creator.end());
    Ask(indexName, static_cast<std::int64_t>(index.size()));
    os::TReplaceFile indexFile = os::TReplaceFile::Begin(FRequest.Folder + indexName, FSystem);
    indexFile.Write(AsText(index));
    std::vector<std::string> written;
    for (os::TReplaceFile& file : FOpen) {
      file.Commit(FRequest.Durable);
      written.push_back(file.Path());
    }
    indexFile.Commit(FRequest.Durable);
    written.push_back(indexFile.Path());
    return written;
  }

private:
  void Ask(const std::string& name, std::int64_t size) {
    if (FRequest.BeforeFile && !FRequest.BeforeFile(name, size)) throw TRecoveryStopped();
  }

  void Open() {
    const TRecoveryFile& plan = FFiles[FCurrent];
    const std::int64_t size = static_cast<std::int64_t>(FCritical.size()) +
                              plan.Count * (static_cast<std::int64_t>(kRecoveryDataOffset) + FSet.SliceSize()) +
                              static_cast<std::int64_t>(FSet.CreatorPacket().size());
    Ask(plan.Name, size);
    FOpen.push_back(os::TReplaceFile::Begin(FRequest.Folder + plan.Name, FSystem));
    FOpen.back().Write(AsText(FCritical));
  }

  const TRecoveryRequest& FRequest;
  const TPar2Set& FSet;
  const std::vector<TRecoveryFile> FFiles;
  const os::TSystem& FSystem;
  std::vector<unsigned char> FCritical;
  std::vector<os::TReplaceFile> FOpen;
  std::size_t FCurrent = 0;
};

// The set's critical packets from the pieces' hashes. A piece's head that
// is not the one its file ID was made from: the source changed since.
void SetCritical(const TRecoveryRequest& request, const TPar2Set& set, TFilesWriter& writer,
                 const std::vector<TPieceHashes>& hashes) {
  try {
    writer.SetCritical(set.CriticalPackets(hashes));
  } catch (const std::invalid_argument&) {
    throw TSourceChanged(request.SourcePath);
  }
}

// What the copy made: only written.
void WriteComputed(const TRecoveryRequest& request, const TPar2Set& set, TFilesWriter& writer) {
  const TRecoveryDuringCopy& computed = *request.Computed;
  if (!computed.Complete()) throw std::logic_error("recovery: pieces missing from the copy's recovery data");
  SetCritical(request, set, writer, computed.Hashes());
  const auto sliceSize = static_cast<std::size_t>(set.SliceSize());
  for (std::uint32_t exponent = 0; exponent < static_cast<std::uint32_t>(request.Layout.RecoverySlices); ++exponent) {
    if (request.Stopped && request.Stopped()) throw TRecoveryStopped();
    writer.AddSlice(exponent, computed.Recovery() + exponent * sliceSize);
  }
}

// The source read again, once for each share of the recovery slices that
// fits in kRecoveryMemory.
void WriteByPasses(const TRecoveryRequest& request, const TPar2Set& set, TFilesWriter& writer) {
  const auto total = static_cast<std::uint32_t>(request.Layout.RecoverySlices);
  const auto sliceSize = static_cast<std::size_t>(set.SliceSize());
  const auto perPass = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(kRecoveryMemory / set.SliceSize(), 1, std::max<std::uint32_t>(total, 1)));
  os::TReadFile source = os::TReadFile::Open(request.SourcePath);
  if (source.Id() != request.SourceId) throw TSourceChanged(request.SourcePath);

  std::vector<TPieceHashes> hashes;
  std::vector<unsigned char> recovery;
  for (std::uint32_t first = 0; first < total; first += perPass) {
    const std::uint32_t count = std::min(perPass, total - first);
    recovery.assign(count * sliceSize, 0);
    TPassJob job;
    job.FirstExponent = first;
    job.Count = count;
    job.Recovery = recovery.data();
    if (first == 0) {
      job.Hashes = &hashes;
    } else {
      job.Check = &hashes;
    }
    job.Stopped = request.Stopped;
    job.Read = request.Read;
    RunRecoveryPass(source, set, job);
    if (first == 0) SetCritical(request, set, writer, hashes);
    for (std::uint32_t k = 0; k < count; ++k) writer.AddSlice(first + k, recovery.data() + k * sliceSize);
  }
}

}  // namespace

TRecoveryResult WriteRecoveryFiles(const TRecoveryRequest& request, const os::TSystem& system) {
  const TPar2Set set(request.Pieces, request.Layout.SliceSize);
  const std::vector<TRecoveryFile> files =
      PlanRecoveryFiles(request.Layout, request.PieceSize, set.CriticalPacketsSize(), request.Stem);

  TFilesWriter writer(request, set, files, system);
  if (request.Computed) {
    WriteComputed(request, set, writer);
  } else {
    WriteByPasses(request, set, writer);
  }
  TRecoveryResult result;
  result.Files = writer.Commit();
  std::vector<std::string> keep;
  for (const TRecoveryFile& file : files) keep.push_back(file.Name);
  RemoveRecoveryFilesOf(request.Folder, request.Stem, keep, request.SourceId);
  return result;
}

std::vector<TSetPiece> PiecesOfSplit(const std::string& sourcePath, std::int64_t sourceSize, std::int64_t pieceSize,
                                     const std::vector<std::string>& names) {
  std::vector<TSetPiece> pieces;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::int64_t offset = static_cast<std::int64_t>(i) * pieceSize;
    pieces.push_back({names[i], offset, std::min(pieceSize, sourceSize - offset), {}});
  }
  const std::vector<TPar2Hash> heads = ReadPieceHeads(sourcePath, pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].HeadMd5 = heads[i];
  return pieces;
}

void RemoveRecoveryFilesOf(const std::string& folder, std::string_view stem, const std::vector<std::string>& keep,
                           const os::TFileId& source) {
  for (const std::string& name : os::NamesIn(folder)) {
    if (!IsRecoveryFileOf(name, stem) || std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    const std::string path = folder + name;
    if (os::KindOf(path) != os::TKind::File || os::IdOf(path) == source) continue;
    os::RemoveFile(path);
  }
}

bool Par2FileNamesPiecesOf(std::span<const unsigned char> bytes, std::string_view stem) {
  bool any = false;
  while (const std::optional<TPacketView> packet = ReadPacket(bytes)) {
    if (packet->Type == kFileDescriptionPacketType) {
      const auto description = ParseFileDescriptionBody(packet->Body);
      if (!description) return false;
      const std::string_view name = description->Name;
      if (name.size() < stem.size() + 4 || name.substr(0, stem.size()) != stem || name[stem.size()] != '.') return false;
      const std::string_view number = name.substr(stem.size() + 1);
      if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
      any = true;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(packet->Length));
  }
  return any;
}

}  // namespace tavrin::recovery
