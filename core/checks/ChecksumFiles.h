#pragma once
// The two checksum files written beside a split's pieces, as text in and out
// (the caller reads and writes the files):
//
//   STEM.sha256  one line per piece as GNU sha256sum writes it, so that
//                `sha256sum -c STEM.sha256` checks the pieces:
//                  "<64 lower-case hex digits>  <name>" LF
//                A name holding "\", LF or CR is escaped as sha256sum 9
//                does: the line starts with "\" and the name has "\\", "\n"
//                and "\r" in their place.
//   STEM.crc     the whole file's name, size and CRC-32, in the key=value
//                form that orthodox file managers write on split and read on
//                combine, with CR LF line ends:
//                  filename=<name in code page 932>
//                  filenameutf8=<name as its native bytes>
//                  size=<decimal>
//                  crc32=<8 upper-case hex digits>
//                A name holding CR or LF gets no name lines.
//
// STEM is a piece's name without its number: movie.000 ... give movie.sha256
// and movie.crc. Names are native byte strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hashing/Hashes.h"

namespace tavrin {

// A line of a checksum file that could not be read, numbered from 1, as it
// stands (without its line end).
struct TChecksumLineError {
  int Line = 0;
  std::string Text;
};

// ---- STEM.sha256 -------------------------------------------------------------

struct TSha256Entry {
  std::string Name;  // as the file names it (unescaped; a leading "./" dropped)
  std::string Hex;   // 64 lower-case hex digits
  int Line = 0;      // where it stands in the file, from 1
};

// One sha256sum line, with its LF.
std::string Sha256Line(const TSha256Digest& digest, std::string_view name);

// The lines read from a .sha256 text: those of sha256sum in text mode
// ("HEX  name") and binary mode ("HEX *name"), escaped or not, with LF or
// CR LF ends, after a byte-order mark; upper-case hex digits are read as
// lower case. Empty lines are passed over; any other line that is not of
// that form, or whose name leaves the file's folder, goes to Errors.
struct TSha256File {
  std::vector<TSha256Entry> Entries;  // in the file's order
  std::vector<TChecksumLineError> Errors;
};
TSha256File ParseSha256File(std::string_view text);

// ---- STEM.crc ------------------------------------------------------------------

// The text of a .crc file for the original `name` (its file-name part is
// written), `size` and `crc32`. `filename=` holds the name in code page 932
// where it converts and is kept by it, else its native bytes; neither name
// line is written for a name with CR or LF.
std::string BuildCrcFile(std::string_view name, std::int64_t size, std::uint32_t crc32);

struct TCrcFile {
  // The original name: the last filenameutf8= line, else the last filename=
  // line when its bytes are ASCII or UTF-8 (a code page 932 name from
  // Windows can't be used here as it stands); empty when there is none.
  std::string Name;
  std::optional<std::int64_t> Size;
  std::optional<std::uint32_t> Crc32;  // hex digits in either case
  // Lines that are no key=value pair, and sizes or sums that don't read.
  // Keys of other programs are passed over.
  std::vector<TChecksumLineError> Errors;
};
TCrcFile ParseCrcFile(std::string_view text);

// ---- Names ------------------------------------------------------------------

struct TChecksumFileNames {
  std::string Sha256;  // "movie.sha256"
  std::string Crc;     // "movie.crc"
};

// For the pieces of `sourcePath` (movie.avi, split into movie.000 ...): the
// file names beside them.
TChecksumFileNames ChecksumNamesForSource(const std::string& sourcePath);

// For a numbered piece (/d/movie.000, /d/movie.1473): the paths beside it
// (/d/movie.sha256, /d/movie.crc); nullopt for a path that is no numbered
// piece.
std::optional<TChecksumFileNames> ChecksumPathsForPiece(const std::string& piecePath);

// The name a join of the pieces proposes, from the text of their .crc file:
// its original name's file-name part (no folder can come in from the file),
// or empty when the file has no usable name.
std::string ProposedJoinNameFromCrc(std::string_view crcText);

}  // namespace tavrin
