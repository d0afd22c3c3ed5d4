#pragma once
// The join's check against the checksum files of a set: which file applies,
// what the list lacks or has too much before anything is copied, and the
// texts that tell the user. Pure logic: the caller hashes, asks and shows.
//
// A join list is checked when every row is a piece STEM.NNN of one set in one
// folder and STEM.sha256 or STEM.crc is in that folder. STEM.sha256 names
// every piece with its SHA-256, so each piece is compared as it is copied;
// STEM.crc only has the whole file's size and CRC-32, compared at the end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks/ChecksumFiles.h"

namespace tavrin {

using TExists = std::function<bool(const std::string& path)>;

// ---- Which file -------------------------------------------------------------

struct TChecksumSource {
  enum class TKind { None, Sha256, Crc };
  TKind Kind = TKind::None;
  std::string Path;  // the checksum file; empty for None
  std::string Stem;  // the pieces' path before the number ("/d/movie"); empty when the list is no set
};

// The checksum file for a join list: STEM.sha256 where it exists, else
// STEM.crc, else None (also when the rows are not all pieces of one set in
// one folder, or the list is empty).
TChecksumSource FindChecksumSource(const std::vector<std::string>& paths, const TExists& exists);

// ---- Before the join, against STEM.sha256 -------------------------------------

struct TListProblem {
  enum class TKind {
    Missing,     // the file names it; neither the list nor the disk has it
    NotInList,   // the file names it and it is on disk, but not in the list
    NotOnDisk,   // in the list, but no longer on disk
    NotInFile,   // a row the file doesn't name
    Duplicated,  // a row that is in the list more than once
    OutOfOrder,  // the first row whose place differs from the file's order
    BadLine,     // a line of the checksum file that can't be read (Name: its number)
    Damaged,     // the file names it and it is on disk, not in the list, and damaged
  };
  TKind Kind;
  std::string Name;  // file-name part
  // For Missing, where there are recovery files: whether they can rebuild it.
  std::optional<bool> Rebuildable = std::nullopt;
};

struct TListCheck {
  // The file's pieces that the list lacks (Missing, NotInList) in the file's
  // order, then the other kinds in the order above, each in list order.
  std::vector<TListProblem> Problems;
  // For each row of the list, the SHA-256 its piece must have (64 lower-case
  // hex digits), or empty when the file doesn't name it.
  std::vector<std::string> Expected;
  bool Complete() const { return Problems.empty(); }
};

// `paths` is the join list (one set in one folder, as FindChecksumSource
// found it), `file` the parsed STEM.sha256 beside it.
TListCheck CheckListAgainstSha256(const std::vector<std::string>& paths, const TSha256File& file,
                                  const TExists& exists);

// Against STEM.crc, which names no piece: the list is the whole set when it
// is the numbered run on disk, every existing STEM.NNN from .000 (or .001)
// in order. The problems: the run's pieces the list lacks (NotInList), the
// gap before a later piece (Missing), rows no longer on disk, rows twice,
// rows out of order. Expected stays empty.
TListCheck CheckListAgainstRun(const std::vector<std::string>& paths, const TExists& exists);

// The question before a join of a list with problems (default No): the
// checksum file's name, up to ten problems and the count of the rest, and
// "このまま結合しますか。" at the end. Lines end in CR LF.
std::string ListProblemsQuestion(const std::string& checksumName, const std::vector<TListProblem>& problems);
// The same without the question, for the verify command's report.
std::string ListProblemsText(const std::string& checksumName, const std::vector<TListProblem>& problems);
// The question before a join of a list that leaves out pieces of its set
// that are on disk: the problems, each left-out piece with its state, and
// what Yes does (the list alone, in its order, nothing rebuilt or added).
// `setFileName` is the checksum or recovery file the set is known by.
std::string LeftOutQuestion(const std::string& setFileName, const std::vector<TListProblem>& problems);
// The end box's line after such a join.
std::string NotWholeSetLine();

// ---- After hashing ----------------------------------------------------------------

// The pieces found damaged (their SHA-256 differs from their line) and
// missing, named in one error box: up to ten and the count of the rest, and
// that they must be sent again. Used by the join and by the verify command.
std::string DamageReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing);

// The verify command's report when not every piece is intact: the damaged
// and missing pieces, then the other problems of the list against the file
// (up to ten lines in all and the count of the rest), and the request to
// send them again when a piece is damaged or missing. Only damaged and
// missing pieces: DamageReportText.
std::string VerifyReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing,
                             const std::vector<TListProblem>& problems);

// A join checked against STEM.crc whose result differs in size or CRC-32.
std::string CrcMismatchText(const std::string& crcName);

// The end box's second line after a checked join of a complete set.
std::string Sha256CheckedLine(std::int64_t pieces);  // "SHA-256 で 12 個の分割したファイルを確認しました。"
std::string Crc32CheckedLine();

// The verify command's report when every piece is intact.
std::string AllIntactText(std::int64_t pieces);
// The verify command on a list without a checksum file.
std::string NoChecksumFileText();


}  // namespace tavrin
