/*
 * Finds a split set's checksum file, preferring .sha256 to .crc. It compares a join list against
 * that file's entries, or against the numbered run found on disk, and collects problems of each
 * kind. It also turns problems and damage into message text. Each message is built by Say from a
 * Japanese and an English form, lines are joined with CRLF, and at most MaxNamed lines are shown
 * before a count of the rest.
 */
#include "checks/ChecksumCheck.h"

#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/Language.h"
#include "text/PathScan.h"

#include <algorithm>
#include <map>
#include <set>

namespace tavrin {

namespace {

// A box names at most this many files; the rest are counted.
constexpr std::size_t MaxNamed = 10;

const char* const CrLf = "\r\n";

// The Japanese form wraps the name in 「」 and the English form in double quotes.
std::string Quoted(const std::string& name) { return Say({"「{1}」", "\"{1}\""}, {name}); }

const TText MissingLine{"{1}が見つかりません。", "{1} is missing."};
const TText DamagedLine{"{1}が壊れています。", "{1} is damaged."};
const TText SendAgainText{"これらの分割したファイルをもう一度送ってもらうか、コピーし直してください。",
                          "Have these pieces sent again, or copy them again."};
const TText MoreProblemsText{"ほか {1} 件の問題があります。", "{1} more problem(s)."};

std::string ProblemLine(const TListProblem& problem) {
  using K = TListProblem::TKind;
  const std::string name = Quoted(problem.Name);
  switch (problem.Kind) {
    case K::Missing:
      // A Rebuildable left unset gives the plain missing line. When it is set, it adds whether the
      // recovery files can rebuild the piece.
      if (problem.Rebuildable)
        return *problem.Rebuildable
                   ? Say({"{1}が見つかりません（修復用ファイルで復元できます）。",
                          "{1} is missing (the recovery files can rebuild it)."},
                         {name})
                   : Say({"{1}が見つかりません（修復用ファイルでは復元できません）。",
                          "{1} is missing (the recovery files can't rebuild it)."},
                         {name});
      return Say(MissingLine, {name});
    // Damaged is used for a file that is both left out of the list and damaged.
    case K::Damaged: return Say({"{1}が一覧になく、壊れています。", "{1} is not in the list, and damaged."}, {name});
    case K::NotOnDisk: return Say(MissingLine, {name});
    case K::NotInList: return Say({"{1}が一覧にありません。", "{1} is not in the list."}, {name});
    case K::NotInFile:
      return Say({"{1}はチェックサムファイルに記載されていません。", "{1} is not in the checksum file."}, {name});
    case K::Duplicated: return Say({"{1}が一覧に重複しています。", "{1} is in the list more than once."}, {name});
    case K::OutOfOrder:
      return Say({"{1}から先の順番がチェックサムファイルと異なります。",
                  "From {1} on, the order differs from the checksum file's."},
                 {name});
    case K::BadLine:
      // For BadLine, Name holds the line number as text, so it is not quoted.
      return Say({"チェックサムファイルの {1} 行目を読み取れません。", "Line {1} of the checksum file can't be read."},
                 {problem.Name});
  }
  // Reached for no kind listed above; it gives empty text.
  return {};
}

}  // namespace

TChecksumSource FindChecksumSource(const std::vector<std::string>& paths, const TExists& exists) {
  TChecksumSource source;
  const std::string stem = CommonSetOrigin(paths).Stem;
  // With no common stem, the source is returned with no kind and no path.
  if (stem.empty()) return source;
  source.Stem = stem;
  const TChecksumFileNames files = *ChecksumPathsForPiece(paths.front());
  if (exists(files.Sha256)) {
    source.Kind = TChecksumSource::TKind::Sha256;
    source.Path = files.Sha256;
  } else if (exists(files.Crc)) {
    source.Kind = TChecksumSource::TKind::Crc;
    source.Path = files.Crc;
  }
  return source;
}

TListCheck CheckListAgainstSha256(const std::vector<std::string>& paths, const TSha256File& file,
                                  const TExists& exists) {
  using K = TListProblem::TKind;
  TListCheck check;
  const std::string folder = paths.empty() ? std::string() : FolderPart(paths.front());

  std::map<std::string, std::size_t> lineOf;  // name -> its first entry
  // emplace keeps the first entry of a name written twice, so a row maps to that entry's hash and
  // line.
  for (std::size_t i = 0; i < file.Entries.size(); ++i) lineOf.emplace(file.Entries[i].Name, i);

  std::vector<TListProblem> notOnDisk, notInFile, duplicated;
  std::set<std::string> inList;
  std::vector<std::size_t> order;  // the file's entry of each row it names, first occurrences
  std::vector<std::string> orderNames;
  for (const std::string& path : paths) {
    const std::string name = FileNamePart(path);
    const auto line = lineOf.find(name);
    // Expected gets one value per row, including duplicates. The value is empty when the file does
    // not name the row.
    check.Expected.push_back(line == lineOf.end() ? std::string() : file.Entries[line->second].Hex);
    // A repeated row is reported once per name and skips every other check.
    if (!inList.insert(name).second) {
      if (std::none_of(duplicated.begin(), duplicated.end(), [&](const TListProblem& p) { return p.Name == name; }))
        duplicated.push_back({K::Duplicated, name});
      continue;
    }
    // A row missing from disk is reported as NotOnDisk, even when the file also lacks it.
    if (!exists(path))
      notOnDisk.push_back({K::NotOnDisk, name});
    else if (line == lineOf.end())
      notInFile.push_back({K::NotInFile, name});
    if (line != lineOf.end()) {
      order.push_back(line->second);
      orderNames.push_back(name);
    }
  }

  for (std::size_t i = 0; i < file.Entries.size(); ++i) {
    const std::string& name = file.Entries[i].Name;
    // Only the first entry of each name is considered, and only if no row names it. Such a file is
    // NotInList when it is on disk and Missing when it is not.
    if (lineOf[name] != i || inList.count(name)) continue;
    check.Problems.push_back({exists(folder + name) ? K::NotInList : K::Missing, name});
  }
  // Problems are ordered as follows: the file's left-out entries, then rows missing from disk,
  // rows not in the file, duplicates, the first out-of-order row, and finally unreadable lines.
  for (auto* kind : {&notOnDisk, &notInFile, &duplicated})
    check.Problems.insert(check.Problems.end(), kind->begin(), kind->end());

  std::vector<std::size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // The first row out of place is reported. For example, entries [0,2,1] against the sorted
  // [0,1,2] differ first at row 1, which names entry 2.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != sorted[i]) {
      check.Problems.push_back({K::OutOfOrder, orderNames[i]});
      break;
    }
  }
  for (const TChecksumLineError& error : file.Errors)
    check.Problems.push_back({K::BadLine, std::to_string(error.Line)});
  return check;
}

TListCheck CheckListAgainstRun(const std::vector<std::string>& paths, const TExists& exists) {
  using K = TListProblem::TKind;
  TListCheck check;
  if (paths.empty()) return check;
  // The run is found from the row with the highest number, so that a gap
  // before it is seen.
  const std::string* last = &paths.front();
  TNumberedPiece piece, highest;
  // Only rows whose numbers parse compete. For example, rows .001 and .003 make .003 the start of
  // the search, so a missing .002 is found.
  for (const std::string& path : paths) {
    if (ParseNumberedPiece(path, piece) && ParseNumberedPiece(*last, highest) && piece.Number > highest.Number)
      last = &path;
  }
  const TSetAddition run = NumberedSetAddition(*last, {}, exists);
  // A run has no hashes, so each row expects empty text.
  check.Expected.assign(paths.size(), std::string());

  std::map<std::string, std::size_t> place;  // name -> its place in the run
  for (std::size_t i = 0; i < run.Add.size(); ++i) place.emplace(FileNamePart(run.Add[i]), i);
  std::vector<TListProblem> notOnDisk, duplicated;
  std::set<std::string> inList;
  std::vector<std::size_t> order;
  std::vector<std::string> orderNames;
  for (const std::string& path : paths) {
    const std::string name = FileNamePart(path);
    if (!inList.insert(name).second) {
      if (std::none_of(duplicated.begin(), duplicated.end(), [&](const TListProblem& p) { return p.Name == name; }))
        duplicated.push_back({K::Duplicated, name});
      continue;
    }
    if (!exists(path)) notOnDisk.push_back({K::NotOnDisk, name});
    if (const auto at = place.find(name); at != place.end()) {
      order.push_back(at->second);
      orderNames.push_back(name);
    }
  }
  // Run files that no row names are NotInList, and the run's gaps in run.Missing are Missing.
  for (const std::string& path : run.Add) {
    if (!inList.count(FileNamePart(path))) check.Problems.push_back({K::NotInList, FileNamePart(path)});
  }
  for (const std::string& path : run.Missing) check.Problems.push_back({K::Missing, FileNamePart(path)});
  for (auto* kind : {&notOnDisk, &duplicated}) check.Problems.insert(check.Problems.end(), kind->begin(), kind->end());
  // is_sorted_until points just after the last row still in order, and that row is reported. For
  // example, places [0,2,1] report the row at place 2. The subtraction can't go below zero,
  // because a non-empty range is never unsorted at its first element.
  if (const auto unsorted = std::is_sorted_until(order.begin(), order.end()); unsorted != order.end())
    check.Problems.push_back({K::OutOfOrder, orderNames[static_cast<std::size_t>(unsorted - order.begin()) - 1]});
  return check;
}

std::string ListProblemsText(const std::string& checksumName, const std::vector<TListProblem>& problems) {
  // The recovery files describe a set that has no checksum file.
  const TText kind = checksumName.ends_with(".par2") ? TText{"修復用ファイル", "recovery file"}
                                                      : TText{"チェックサムファイル", "checksum file"};
  std::string text = Say({"{1}{2}と結合するファイルが一致しません。", "The files to join do not match the {1} {2}."},
                         {Say(kind), Quoted(FileNamePart(checksumName))});
  for (std::size_t i = 0; i < problems.size() && i < MaxNamed; ++i) text += CrLf + ProblemLine(problems[i]);
  if (problems.size() > MaxNamed)
    text += CrLf + Say(MoreProblemsText, {CommaStr(static_cast<std::int64_t>(problems.size() - MaxNamed))});
  return text;
}

std::string ListProblemsQuestion(const std::string& checksumName, const std::vector<TListProblem>& problems) {
  return ListProblemsText(checksumName, problems) + CrLf + Say({"このまま結合しますか。", "Join them as they are?"});
}

std::string LeftOutQuestion(const std::string& setFileName, const std::vector<TListProblem>& problems) {
  // This adds a line saying that Yes joins only the listed files, in the list's order.
  return ListProblemsText(setFileName, problems) + CrLf +
         Say({"「はい」を選ぶと、一覧のファイルだけを一覧の順に結合します（復元も追加もしません）。",
              "Yes joins only the files of the list, in its order (nothing is rebuilt or added)."}) +
         CrLf + Say({"このまま結合しますか。", "Join them as they are?"});
}

std::string NotWholeSetLine() {
  return Say({"一覧にない分割したファイルがあるため、結合したファイルは元のファイルの一部だけです。",
              "Pieces of the set are not in the list: the joined file is only part of the original."});
}

std::string DamageReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing) {
  // Returns empty text when nothing is damaged or missing. Damaged pieces come first, then missing
  // ones, and each line ends in CRLF before the closing advice.
  if (damaged.empty() && missing.empty()) return {};
  std::vector<std::string> lines;
  for (const std::string& name : damaged) lines.push_back(Say(DamagedLine, {Quoted(FileNamePart(name))}));
  for (const std::string& name : missing) lines.push_back(Say(MissingLine, {Quoted(FileNamePart(name))}));
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < MaxNamed; ++i) text += lines[i] + CrLf;
  if (lines.size() > MaxNamed)
    text += Say({"ほか {1} 個の分割したファイルも壊れているか、見つかりません。", "{1} more piece(s) are damaged or missing."},
                {CommaStr(static_cast<std::int64_t>(lines.size() - MaxNamed))}) +
            CrLf;
  return text + Say(SendAgainText);
}

std::string VerifyReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing,
                             const std::vector<TListProblem>& problems) {
  // With no list problems, the text is the same as DamageReportText's. Otherwise all three kinds
  // share one MaxNamed cap. For example, 12 lines show 10 lines and "2 more".
  if (problems.empty()) return DamageReportText(damaged, missing);
  std::vector<std::string> lines;
  for (const std::string& name : damaged) lines.push_back(Say(DamagedLine, {Quoted(FileNamePart(name))}));
  for (const std::string& name : missing) lines.push_back(Say(MissingLine, {Quoted(FileNamePart(name))}));
  for (const TListProblem& problem : problems) lines.push_back(ProblemLine(problem));
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < MaxNamed; ++i) text += (i ? CrLf : "") + lines[i];
  if (lines.size() > MaxNamed)
    text += CrLf + Say(MoreProblemsText, {CommaStr(static_cast<std::int64_t>(lines.size() - MaxNamed))});
  // The advice to send or copy again is added only when a piece is damaged or missing, not for
  // list problems alone.
  if (!damaged.empty() || !missing.empty()) text += CrLf + Say(SendAgainText);
  return text;
}

std::string CrcMismatchText(const std::string& crcName) {
  return Say({"結合したファイルのサイズまたは CRC-32 が、チェックサムファイル{1}と一致しません。\r\n"
              "ファイルをもう一度送ってもらうか、コピーし直してください。",
              "The joined data's size or CRC-32 differs from the checksum file {1}.\r\n"
              "Have the files sent again, or copy them again."},
             {Quoted(FileNamePart(crcName))});
}

std::string Sha256CheckedLine(std::int64_t pieces) {
  return Say({"SHA-256 で {1} 個の分割したファイルを確認しました。", "Checked {1} piece(s) by SHA-256."},
             {CommaStr(pieces)});
}

std::string Crc32CheckedLine() {
  return Say({"CRC-32 で結合したファイルを確認しました。", "Checked the joined file by CRC-32."});
}

std::string AllIntactText(std::int64_t pieces) {
  return Say({"{1} 個の分割したファイルはすべて正常です。", "All {1} piece(s) are intact."}, {CommaStr(pieces)});
}

std::string NoChecksumFileText() {
  return Say({"チェックサムファイル（.sha256 または .crc）が見つからないため、検証できません。",
              "No checksum file (.sha256 or .crc) was found, so nothing can be checked."});
}

}  // namespace tavrin
