#pragma once
// tavrin-cli's --json report: one JSON document on standard output that says
// what a split, join, verify or repair did. Its keys are stable and the
// manual page documents them:
//
//   {"command": "verify", "outcome": "damaged", "exit_code": 1,
//    "pieces": [{"name": "movie.001", "state": "OK", "size": 18221337}, ...],
//    "written": {"pieces": [{"path": ...}], "checksum_files": [...],
//                "recovery_files": [...], "target": {"path": ...} or null},
//    "unreadable_lines": [3],
//    "recovery": {"verdict": "repairable"} or
//                {"verdict": "not repairable", "more_slices_needed": 2} or null}
//
// A name or path that is not UTF-8 also gets its bytes in hex under a
// second key ("name_hex", "path_hex"). "size" is null for a piece that is
// not on disk, "state" null where the command did not learn it (the pieces
// of a join that failed before its check).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {
class TCutThread;
class TPasteThread;
class TVerifyThread;
class TRepairThread;
}  // namespace tavrin

namespace tavrin::cli {

struct TReportPiece {
  std::string Name;   // as the command knows it: a file name or the path given
  std::optional<std::string> State;  // "OK", "DAMAGED", "MISSING", "NOT LISTED", "NOT IN LIST", "REBUILT"
  std::optional<std::int64_t> Size;  // bytes on disk now
};

struct TReport {
  std::string Command;
  std::string Outcome;  // empty: named after the exit code (ReportOutcome)
  int ExitCode = 0;
  std::vector<TReportPiece> Pieces;
  std::vector<std::string> WrittenPieces;  // paths
  std::vector<std::string> ChecksumFiles;
  std::vector<std::string> RecoveryFiles;
  std::optional<std::string> Target;
  std::vector<int> UnreadableLines;
  enum class TVerdict { None, Repairable, NotRepairable } Recovery = TVerdict::None;
  std::size_t MoreSlicesNeeded = 0;
};

// What each worker did, once it has ended.
void ReportSplit(TReport& report, const TCutThread& worker);
void ReportJoin(TReport& report, const TPasteThread& worker);
void ReportVerify(TReport& report, const TVerifyThread& worker);
void ReportRepair(TReport& report, const TRepairThread& worker);

// The outcome's word: the report's own, or after the exit code: "done",
// "failed", "usage", "set files missing" (3), "interrupted" (128 and up).
std::string ReportOutcome(const TReport& report);

// The document, with a final line feed.
std::string JsonReportText(const TReport& report);

}  // namespace tavrin::cli
