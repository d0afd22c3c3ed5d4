/*
 * Writes a split's index file and recovery files. WriteRecoveryFiles builds the set and plans the
 * files, then takes recovery slices either from the copy (WriteComputed) or from passes over the
 * source (WriteByPasses). Both paths set the critical packets before handing any slice to
 * TFilesWriter, and they hand the slices over in exponent order. The writer opens each planned
 * file when that file's first slice arrives and closes it with the creator packet after its last
 * exponent. Commit then writes the index and commits every file, the index last. The other two
 * functions build a split's pieces and check a PAR2 file's descriptions against a stem.
 */
#include "recovery/RecoveryFiles.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/Listing.h"
#include "platform/ReadAt.h"
#include "platform/Replace.h"
#include "recovery/SetChoice.h"

namespace tavrin::recovery {

namespace {

// A view over the vector's bytes without copying them, valid only while the vector lives and is
// not resized.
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

  // FCurrent equal to FOpen.size() means the current plan's file is not open yet. For example,
  // with plans {First 0, Count 1} and {First 1, Count 2}, exponent 0 opens and ends file 0,
  // exponent 1 opens file 1, and exponent 2 (1 + 2 - 1) ends it.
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
    // The index holds only the critical packets followed by the creator packet, with no recovery
    // slices.
    const std::string indexName = IndexFileName(FRequest.Stem);
    std::vector<unsigned char> index = FCritical;
    const std::vector<unsigned char> creator = FSet.CreatorPacket();
    index.insert(index.end(), creator.begin(), creator.end());
    // BeforeFile may throw here before the index file is begun, and then none of the open recovery
    // files has been committed.
    Ask(indexName, static_cast<std::int64_t>(index.size()));
    os::TReplaceFile indexFile = os::TReplaceFile::Begin(FRequest.Folder + indexName, FSystem);
    indexFile.Write(AsText(index));
    std::vector<std::string> written;
    // The recovery files are committed before the index, so an index under its name implies that
    // its recovery files are already in place.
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
    if (FRequest.BeforeFile) FRequest.BeforeFile(name, size);
  }

  void Open() {
    const TRecoveryFile& plan = FFiles[FCurrent];
    // The planned size is the critical packets, plus Count × (kRecoveryDataOffset + SliceSize),
    // plus the creator packet. With Count 2 and SliceSize 1000, the middle term is 2 ×
    // (kRecoveryDataOffset + 1000).
    const std::int64_t size = static_cast<std::int64_t>(FCritical.size()) +
                              plan.Count * (static_cast<std::int64_t>(kRecoveryDataOffset) + FSet.SliceSize()) +
                              static_cast<std::int64_t>(FSet.CreatorPacket().size());
    Ask(plan.Name, size);
    FOpen.push_back(os::TReplaceFile::Begin(FRequest.Folder + plan.Name, FSystem));
    // Each recovery file starts with the critical packets, so SetCritical must run before the
    // first AddSlice.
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
  // CriticalPackets rejects hashes with std::invalid_argument, which is reported here as the
  // source having changed.
  try {
    writer.SetCritical(set.CriticalPackets(hashes));
  } catch (const std::invalid_argument&) {
    throw TSourceChanged(request.SourcePath);
  }
}

// What the copy made: only written.
void WriteComputed(const TRecoveryRequest& request, const TPar2Set& set, TFilesWriter& writer) {
  const TRecoveryDuringCopy& computed = *request.Computed;
  // Writing from incomplete copy data would produce recovery slices that don't match the pieces,
  // so it is refused.
  if (!computed.Complete()) throw std::logic_error("recovery: pieces missing from the copy's recovery data");
  SetCritical(request, set, writer, computed.Hashes());
  const auto sliceSize = static_cast<std::size_t>(set.SliceSize());
  // Recovery slice e is read at e × sliceSize, and progress advances by one slice's bytes per
  // slice written.
  for (std::uint32_t exponent = 0; exponent < static_cast<std::uint32_t>(request.Layout.RecoverySlices); ++exponent) {
    if (request.Stopped && request.Stopped()) throw TRecoveryStopped();
    writer.AddSlice(exponent, computed.Recovery() + exponent * sliceSize);
    if (request.Read) request.Read(static_cast<std::int64_t>(sliceSize));
  }
}

// The source read again, once for each share of the recovery slices that
// fits in kRecoveryMemory.
void WriteByPasses(const TRecoveryRequest& request, const TPar2Set& set, TFilesWriter& writer) {
  const auto total = static_cast<std::uint32_t>(request.Layout.RecoverySlices);
  const auto sliceSize = static_cast<std::size_t>(set.SliceSize());
  // The number of slices per pass is those that fit in kRecoveryMemory, clamped to at least 1 and
  // at most total. The max with 1 keeps the clamp's bounds ordered when total is 0. With 64 MiB
  // slices, 224 MiB gives 3 per pass, so 10 slices take passes of 3, 3, 3 and 1.
  const auto perPass = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(kRecoveryMemory / set.SliceSize(), 1, std::max<std::uint32_t>(total, 1)));
  os::TReadFile source = os::TReadFile::Open(request.SourcePath);
  // A different file under the source's name is refused before any pass is run.
  if (source.Id() != request.SourceId) throw TSourceChanged(request.SourcePath);

  std::vector<TPieceHashes> hashes;
  std::vector<unsigned char> recovery;
  for (std::uint32_t first = 0; first < total; first += perPass) {
    const std::uint32_t count = std::min(perPass, total - first);
    // RunRecoveryPass requires its buffer to be zero on entry, so the buffer is cleared again for
    // every pass.
    recovery.assign(count * sliceSize, 0);
    TPassJob job;
    job.FirstExponent = first;
    job.Count = count;
    job.Recovery = recovery.data();
    // The first pass fills the hashes, and each later pass compares its slice CRC-32s against
    // them.
    if (first == 0) {
      job.Hashes = &hashes;
    } else {
      job.Check = &hashes;
    }
    job.Stopped = request.Stopped;
    job.Read = request.Read;
    RunRecoveryPass(source, set, job);
    // The critical packets need the first pass's hashes and must be set before the first AddSlice
    // below.
    if (first == 0) SetCritical(request, set, writer, hashes);
    for (std::uint32_t k = 0; k < count; ++k) writer.AddSlice(first + k, recovery.data() + k * sliceSize);
  }
}

}  // namespace

TRecoveryResult WriteRecoveryFiles(const TRecoveryRequest& request, const os::TSystem& system) {
  // TPar2Set throws std::invalid_argument for pieces it rejects, before any file is begun.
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
  return result;
}

std::vector<TSetPiece> PiecesOfSplit(const std::string& sourcePath, std::int64_t sourceSize, std::int64_t pieceSize,
                                     const std::vector<std::string>& names) {
  std::vector<TSetPiece> pieces;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::int64_t offset = static_cast<std::int64_t>(i) * pieceSize;
    // Pieces are consecutive ranges, and the last one is shorter. For example, 2500 bytes split
    // into 1000-byte pieces gives lengths 1000, 1000 and 500.
    pieces.push_back({names[i], offset, std::min(pieceSize, sourceSize - offset), {}});
  }
  // The heads are read from the source after all the ranges are known, because ReadPieceHeads
  // takes the whole list.
  const std::vector<TPar2Hash> heads = ReadPieceHeads(sourcePath, pieces);
  for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].HeadMd5 = heads[i];
  return pieces;
}

bool Par2FileNamesPiecesOf(const std::string& path, std::string_view stem) {
  const std::string_view magic(reinterpret_cast<const char*>(kPacketMagic.data()), kPacketMagic.size());
  // Descriptions are small; a header that claims more is no description.
  constexpr std::uint64_t MaxDescription = std::uint64_t{1} << 16;
  bool any = false;
  try {
    os::TReadFile file = os::TReadFile::Open(path);
    const std::int64_t size = file.Size();
    std::string buffer(std::size_t{1} << 16, '\0');
    std::int64_t at = 0;
    // The loop continues only while a full header still fits before the end of the file.
    while (at + static_cast<std::int64_t>(kPacketHeaderSize) <= size) {
      unsigned char header[kPacketHeaderSize];
      if (os::FillAt(file, at, reinterpret_cast<char*>(header), kPacketHeaderSize) != kPacketHeaderSize) break;
      const std::optional<TPacketHeader> head = ReadPacketHeader(header);
      // A header that fails to parse, or one whose stated length runs past the end of the file,
      // triggers a search for the next magic.
      if (!head || head->Length > static_cast<std::uint64_t>(size - at)) {
        // Not a packet here: on to the next magic, each byte read once.
        std::int64_t from = at + 1;
        std::optional<std::int64_t> found;
        // Each search window overlaps the previous one by the magic's length minus one, so a magic
        // that spans a window boundary is still found.
        while (!found && from + static_cast<std::int64_t>(magic.size()) <= size) {
          const std::size_t got = os::FillAt(file, from, buffer.data(), buffer.size());
          const std::size_t hit = std::string_view(buffer.data(), got).find(magic);
          if (hit != std::string_view::npos) found = from + static_cast<std::int64_t>(hit);
          else if (got < magic.size()) break;
          else from += static_cast<std::int64_t>(got - (magic.size() - 1));
        }
        // With no magic left in the file, the scan stops and returns what it has found so far.
        if (!found) break;
        at = *found;
        continue;
      }
      // Only file descriptions of at most 64 KiB are read into memory; all other packets are only
      // stepped over.
      if (head->Type == kFileDescriptionPacketType && head->Length <= MaxDescription) {
        std::vector<unsigned char> packet(static_cast<std::size_t>(head->Length));
        if (os::FillAt(file, at, reinterpret_cast<char*>(packet.data()), packet.size()) == packet.size()) {
          if (const std::optional<TPacketView> view = ReadPacket(packet)) {
            const auto description = ParseFileDescriptionBody(view->Body);
            // A single description that cannot be parsed or that names something else makes the
            // whole file not the stem's.
            if (!description || !IsPieceNameOf(description->Name, stem)) return false;
            any = true;
          }
        }
      }
      // Stepped over by its length, whole or not: only names are wanted.
      at += static_cast<std::int64_t>(head->Length);
    }
  } catch (const os::TFileError&) {
    // A file that can't be opened or read counts as describing nothing.
    return false;
  }
  // True only when at least one description was found and every description named a piece of the
  // stem.
  return any;
}

}  // namespace tavrin::recovery
