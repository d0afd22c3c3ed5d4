#pragma once
// One pass over a split's source that computes recovery slices, and on the
// first pass the pieces' PAR2 hashes.
//
// The calling thread reads the source forward in blocks that never cross a
// slice; one thread takes their MD5s in order (each piece's, that of its
// first 16 KiB, each slice's with the zero padding of a short last slice),
// one their CRC-32s (each slice's, padded), and the others
// multiply-accumulate every block into their share of the recovery slices. A piece that is one slice gets that
// slice's MD5 from a copy of the piece's context fed the padding: each byte
// goes through MD5 once.
//
// A later pass (when not all recovery slices fit in memory at once) takes
// only the CRC-32 of each slice and compares it with the first pass's: a
// source that changed in between is refused (TSourceChanged), since its
// recovery data would no longer match the pieces.
//
// Memory: the recovery slices given by the caller, and a ring of
// kPassBlocks blocks of kPassBlockSize bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "recovery/Par2Set.h"

namespace tavrin::recovery {

inline constexpr std::size_t kPassBlockSize = std::size_t{1} << 20;
inline constexpr std::size_t kPassBlocks = 8;
// The recovery slices one pass holds: with the ring and the program's other
// buffers, the recovery stage stays under 256 MiB whatever the sizes.
inline constexpr std::int64_t kRecoveryMemory = std::int64_t{224} << 20;

// The source's bytes differ from the first pass's (or from the heads read
// before the copy).
class TSourceChanged : public std::runtime_error {
public:
  explicit TSourceChanged(const std::string& path) : std::runtime_error("source changed: " + path), FPath(path) {}
  const std::string& Path() const noexcept { return FPath; }

private:
  std::string FPath;
};

// The pass was stopped by its stop flag.
struct TRecoveryStopped : std::exception {
  const char* what() const noexcept override { return "recovery stage stopped"; }
};

struct TPassJob {
  std::uint32_t FirstExponent = 0;
  std::uint32_t Count = 0;
  // Count x SliceSize bytes, zero on entry; recovery slice FirstExponent + k
  // at k x SliceSize on return.
  unsigned char* Recovery = nullptr;
  // The first pass: filled by piece index. Else null.
  std::vector<TPieceHashes>* Hashes = nullptr;
  // A later pass: the first pass's hashes, whose slice CRC-32s are compared.
  const std::vector<TPieceHashes>* Check = nullptr;
  // Asked between blocks; true ends the pass with TRecoveryStopped.
  std::function<bool()> Stopped;
  // Bytes read, on the calling thread (progress).
  std::function<void(std::int64_t)> Read;
  // Threads that multiply (0: one per processor beside the hashing one).
  int MulThreads = 0;
};

// Reads `source` from its start: the pieces of `set` are consecutive ranges
// of it. Throws TFileError (reading), TSourceChanged, TRecoveryStopped.
void RunRecoveryPass(os::TReadFile& source, const TPar2Set& set, const TPassJob& job);

// The MD5 of the first 16 KiB of each piece of a plan (offsets and lengths
// given), read from `source` before the copy: the file IDs need them first.
std::vector<TPar2Hash> ReadPieceHeads(const std::string& sourcePath, const std::vector<TSetPiece>& pieces);

}  // namespace tavrin::recovery
