/*
 * Fills a TReport from the results a finished worker exposes, one function per command, and writes
 * it as the --json document. Piece sizes are read from the disk when the report is made.
 * ReportOutcome prefers the report's own outcome word over one named after the exit code.
 * JsonReportText writes every key in a fixed order through TJsonWriter, with null where a value is
 * absent.
 */
#include "JsonReport.h"

#include <algorithm>

#include "Json.h"
#include "MyThread.h"
#include "platform/Os.h"
#include "sets/MyData.h"
#include "text/PathScan.h"

namespace tavrin::cli {

namespace {

// A path with nothing on it gives nullopt, which the report writes as a null size.
std::optional<std::int64_t> SizeOnDisk(const std::string& path) {
  if (!os::EntryExists(path)) return std::nullopt;
  return FileSizeOf(path);
}

// The path of the piece `name` of a set given as `files`: the given file of
// that name, else a file of that name beside the first given one.
std::string PathOfName(const std::vector<std::string>& files, const std::string& name) {
  // Matched by file name alone, so a given path in another folder still counts as that piece.
  for (const std::string& file : files)
    if (FileNamePart(file) == name) return file;
  // With no given files there is no folder to borrow, so the bare name is used.
  if (files.empty()) return name;
  const std::string& first = files.front();
  // Keeps the first path's folder part, separator included: files {"/d/a.001"} and name "a.002"
  // give "/d/a.002".
  return first.substr(0, first.size() - FileNamePart(first).size()) + name;
}

const char* VerifyState(TVerifyThread::TState state) {
  switch (state) {
    case TVerifyThread::TState::Intact: return "OK";
    case TVerifyThread::TState::Damaged: return "DAMAGED";
    case TVerifyThread::TState::Missing: return "MISSING";
    case TVerifyThread::TState::NotListed: return "NOT LISTED";
    case TVerifyThread::TState::NotInList: return "NOT IN LIST";
  }
  // Reached only for a value outside the five listed states.
  return "OK";
}

void Paths(TJsonWriter& json, const char* key, const std::vector<std::string>& paths) {
  json.Key(key);
  json.BeginArray();
  for (const std::string& path : paths) {
    json.BeginObject();
    json.Name("path", path);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

void ReportSplit(TReport& report, const TCutThread& worker) {
  // FPieces holds names, so the folder with its trailing separator is prefixed to form each path.
  const std::string folder = WithTrailingSeparator(worker.FDestFolder);
  for (const std::string& name : worker.FPieces) {
    report.Pieces.push_back({name, "OK", SizeOnDisk(folder + name)});
    report.WrittenPieces.push_back(folder + name);
  }
  report.ChecksumFiles = worker.FOutcome.ChecksumFiles;
  report.RecoveryFiles = worker.FOutcome.RecoveryFiles;
}

void ReportJoin(TReport& report, const TPasteThread& worker) {
  const std::vector<std::string>& rebuilt = worker.RebuiltPieces();
  for (const std::string& path : worker.FFiles) {
    TReportPiece piece{path, std::nullopt, SizeOnDisk(path)};
    // Later assignments win. A state starts null, or OK on success. REBUILT replaces it, and a
    // marked row with the same full path replaces both with DAMAGED or MISSING.
    if (worker.FSucceeded) piece.State = "OK";
    // RebuiltPieces holds file names, so the path is reduced to its name part before the search.
    if (std::find(rebuilt.begin(), rebuilt.end(), FileNamePart(path)) != rebuilt.end()) piece.State = "REBUILT";
    for (const TMarkedRow& row : worker.FMarkedRows) {
      if (row.Path == path) piece.State = row.Mark == TRowMark::Damaged ? "DAMAGED" : "MISSING";
    }
    report.Pieces.push_back(std::move(piece));
  }
  if (worker.FSucceeded) report.Target = worker.FTargetFile;
}

void ReportVerify(TReport& report, const TVerifyThread& worker) {
  for (const TVerifyThread::TPiece& piece : worker.FPieces)
    report.Pieces.push_back({piece.Name, VerifyState(piece.State), SizeOnDisk(PathOfName(worker.FFiles, piece.Name))});
  report.UnreadableLines = worker.FBadLines;
  // Any other FRepair leaves Recovery as None, which JsonReportText writes as null.
  if (worker.FRepair == TVerifyThread::TRepair::Repairable) report.Recovery = TReport::TVerdict::Repairable;
  if (worker.FRepair == TVerifyThread::TRepair::NotRepairable) {
    report.Recovery = TReport::TVerdict::NotRepairable;
    report.MoreSlicesNeeded = worker.FMoreNeeded;
  }
  // Outside these two cases Outcome stays empty and ReportOutcome names it from the exit code.
  if (worker.FHasChecksumFile && !worker.FAllIntact) report.Outcome = "damaged";
  if (!worker.FHasChecksumFile && worker.FSucceeded) report.Outcome = "no checksum file";
}

void ReportRepair(TReport& report, const TRepairThread& worker) {
  using O = TRepairThread::TOutcome;
  for (const std::string& path : worker.FFiles) {
    // State stays null unless the repair left the set whole.
    TReportPiece piece{path, std::nullopt, std::nullopt};
    const auto& rebuilt = worker.FRebuilt;
    if (worker.FOutcome == O::Whole)
      piece.State = std::find(rebuilt.begin(), rebuilt.end(), FileNamePart(path)) != rebuilt.end() ? "REBUILT" : "OK";
    piece.Size = SizeOnDisk(path);
    report.Pieces.push_back(std::move(piece));
  }
  // Each rebuilt name becomes a path beside the given files, through PathOfName.
  for (const std::string& name : worker.FRebuilt) report.WrittenPieces.push_back(PathOfName(worker.FFiles, name));
  switch (worker.FOutcome) {
    case O::Whole:
      if (!worker.FRebuilt.empty()) report.Recovery = TReport::TVerdict::Repairable;
      break;
    case O::NotEnough:
      report.Recovery = TReport::TVerdict::NotRepairable;
      report.MoreSlicesNeeded = worker.FMoreNeeded;
      report.Outcome = "not repairable";
      break;
    case O::NoRecovery: report.Outcome = "no recovery file"; break;
    case O::Unusable: report.Outcome = "recovery files unusable"; break;
    case O::Conflict: report.Outcome = "conflict"; break;
    case O::Stopped: report.Outcome = "stopped"; break;
    case O::Failed: break;  // "failed", from the exit code
    case O::Link: report.Outcome = "symbolic link"; break;
  }
  // This overrides the switch: an unsuccessful worker never supplies its own word, so the exit
  // code names the outcome, and exit 1 gives "failed".
  if (!worker.FSucceeded) report.Outcome.clear();
}

std::string ReportOutcome(const TReport& report) {
  if (!report.Outcome.empty()) return report.Outcome;
  switch (report.ExitCode) {
    case 0: return "done";
    case 1: return "failed";
    case 2: return "usage";
    case 3: return "set files missing";
    // Codes from 128 up come from a signal, for example 130 for SIGINT. Any other unlisted code
    // reads as failed.
    default: return report.ExitCode >= 128 ? "interrupted" : "failed";
  }
}

// Absent values are written as null rather than left out, so every report has the same keys
// whatever the command.
std::string JsonReportText(const TReport& report) {
  TJsonWriter json;
  json.BeginObject();
  json.Key("command");
  json.String(report.Command);
  json.Key("outcome");
  json.String(ReportOutcome(report));
  json.Key("exit_code");
  json.Number(report.ExitCode);
  json.Key("pieces");
  json.BeginArray();
  for (const TReportPiece& piece : report.Pieces) {
    json.BeginObject();
    json.Name("name", piece.Name);
    json.Key("state");
    if (piece.State) {
      json.String(*piece.State);
    } else {
      json.Null();
    }
    json.Key("size");
    if (piece.Size) {
      json.Number(*piece.Size);
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("written");
  json.BeginObject();
  Paths(json, "pieces", report.WrittenPieces);
  Paths(json, "checksum_files", report.ChecksumFiles);
  Paths(json, "recovery_files", report.RecoveryFiles);
  json.Key("target");
  if (report.Target) {
    json.BeginObject();
    json.Name("path", *report.Target);
    json.EndObject();
  } else {
    json.Null();
  }
  json.EndObject();
  json.Key("unreadable_lines");
  json.BeginArray();
  for (const int line : report.UnreadableLines) json.Number(line);
  json.EndArray();
  json.Key("recovery");
  if (report.Recovery == TReport::TVerdict::None) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("verdict");
    json.String(report.Recovery == TReport::TVerdict::Repairable ? "repairable" : "not repairable");
    // more_slices_needed appears only with the not-repairable verdict, its size_t count cast to
    // the writer's int64.
    if (report.Recovery == TReport::TVerdict::NotRepairable) {
      json.Key("more_slices_needed");
      json.Number(static_cast<std::int64_t>(report.MoreSlicesNeeded));
    }
    json.EndObject();
  }
  json.EndObject();
  // The final line feed ends the document's single line on standard output.
  return json.Text() + "\n";
}

}  // namespace tavrin::cli
