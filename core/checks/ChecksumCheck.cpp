#include "checks/ChecksumCheck.h"

#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"

#include <algorithm>
#include <map>
#include <set>

namespace tavrin {

namespace {

// A box names at most this many files; the rest are counted.
constexpr std::size_t MaxNamed = 10;

const char* const CrLf = "\r\n";

std::string Quoted(const std::string& name) { return "「" + name + "」"; }

std::string ProblemLine(const TListProblem& problem) {
  using K = TListProblem::TKind;
  switch (problem.Kind) {
    case K::Missing:
      if (problem.Rebuildable)
        return Quoted(problem.Name) + (*problem.Rebuildable ? "が見つかりません（修復用ファイルで復元できます）。"
                                                             : "が見つかりません（修復用ファイルでは復元できません）。");
      return Quoted(problem.Name) + "が見つかりません。";
    case K::NotOnDisk: return Quoted(problem.Name) + "が見つかりません。";
    case K::Damaged: return Quoted(problem.Name) + "が一覧になく、壊れています。";
    case K::NotInList: return Quoted(problem.Name) + "が一覧にありません。";
    case K::NotInFile: return Quoted(problem.Name) + "はチェックサムファイルに記載されていません。";
    case K::Duplicated: return Quoted(problem.Name) + "が一覧に重複しています。";
    case K::OutOfOrder: return Quoted(problem.Name) + "から先の順番がチェックサムファイルと異なります。";
    case K::BadLine: return "チェックサムファイルの " + problem.Name + " 行目を読み取れません。";
  }
  return {};
}

}  // namespace

TChecksumSource FindChecksumSource(const std::vector<std::string>& paths, const TExists& exists) {
  TChecksumSource source;
  const std::string stem = CommonSetOrigin(paths).Stem;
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
  for (std::size_t i = 0; i < file.Entries.size(); ++i) lineOf.emplace(file.Entries[i].Name, i);

  std::vector<TListProblem> notOnDisk, notInFile, duplicated;
  std::set<std::string> inList;
  std::vector<std::size_t> order;  // the file's entry of each row it names, first occurrences
  std::vector<std::string> orderNames;
  for (const std::string& path : paths) {
    const std::string name = FileNamePart(path);
    const auto line = lineOf.find(name);
    check.Expected.push_back(line == lineOf.end() ? std::string() : file.Entries[line->second].Hex);
    if (!inList.insert(name).second) {
      if (std::none_of(duplicated.begin(), duplicated.end(), [&](const TListProblem& p) { return p.Name == name; }))
        duplicated.push_back({K::Duplicated, name});
      continue;
    }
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
    if (lineOf[name] != i || inList.count(name)) continue;
    check.Problems.push_back({exists(folder + name) ? K::NotInList : K::Missing, name});
  }
  for (auto* kind : {&notOnDisk, &notInFile, &duplicated})
    check.Problems.insert(check.Problems.end(), kind->begin(), kind->end());

  std::vector<std::size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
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
  for (const std::string& path : paths) {
    if (ParseNumberedPiece(path, piece) && ParseNumberedPiece(*last, highest) && piece.Number > highest.Number)
      last = &path;
  }
  const TSetAddition run = NumberedSetAddition(*last, {}, exists);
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
  for (const std::string& path : run.Add) {
    if (!inList.count(FileNamePart(path))) check.Problems.push_back({K::NotInList, FileNamePart(path)});
  }
  for (const std::string& path : run.Missing) check.Problems.push_back({K::Missing, FileNamePart(path)});
  for (auto* kind : {&notOnDisk, &duplicated}) check.Problems.insert(check.Problems.end(), kind->begin(), kind->end());
  if (const auto unsorted = std::is_sorted_until(order.begin(), order.end()); unsorted != order.end())
    check.Problems.push_back({K::OutOfOrder, orderNames[static_cast<std::size_t>(unsorted - order.begin()) - 1]});
  return check;
}

std::string ListProblemsText(const std::string& checksumName, const std::vector<TListProblem>& problems) {
  // The recovery files describe a set that has no checksum file.
  const char* const kind = checksumName.ends_with(".par2") ? "修復用ファイル" : "チェックサムファイル";
  std::string text = kind + Quoted(FileNamePart(checksumName)) + "と結合するファイルが一致しません。";
  for (std::size_t i = 0; i < problems.size() && i < MaxNamed; ++i) text += CrLf + ProblemLine(problems[i]);
  if (problems.size() > MaxNamed)
    text += CrLf + ("ほか " + CommaStr(static_cast<std::int64_t>(problems.size() - MaxNamed)) + " 件の問題があります。");
  return text;
}

std::string ListProblemsQuestion(const std::string& checksumName, const std::vector<TListProblem>& problems) {
  return ListProblemsText(checksumName, problems) + CrLf + "このまま結合しますか。";
}

std::string LeftOutQuestion(const std::string& setFileName, const std::vector<TListProblem>& problems) {
  return ListProblemsText(setFileName, problems) + CrLf +
         "「はい」を選ぶと、一覧のファイルだけを一覧の順に結合します（復元も追加もしません）。" + CrLf +
         "このまま結合しますか。";
}

std::string NotWholeSetLine() {
  return "一覧にない分割ファイルがあるため、結合したファイルは元のファイルの一部だけです。";
}

std::string DamageReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing) {
  if (damaged.empty() && missing.empty()) return {};
  std::vector<std::string> lines;
  for (const std::string& name : damaged) lines.push_back(Quoted(FileNamePart(name)) + "が壊れています。");
  for (const std::string& name : missing) lines.push_back(Quoted(FileNamePart(name)) + "が見つかりません。");
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < MaxNamed; ++i) text += lines[i] + CrLf;
  if (lines.size() > MaxNamed)
    text += "ほか " + CommaStr(static_cast<std::int64_t>(lines.size() - MaxNamed)) + " 個のファイルも壊れているか、見つかりません。" + CrLf;
  return text + "これらのファイルをもう一度送ってもらうか、コピーし直してください。";
}

std::string VerifyReportText(const std::vector<std::string>& damaged, const std::vector<std::string>& missing,
                             const std::vector<TListProblem>& problems) {
  if (problems.empty()) return DamageReportText(damaged, missing);
  std::vector<std::string> lines;
  for (const std::string& name : damaged) lines.push_back(Quoted(FileNamePart(name)) + "が壊れています。");
  for (const std::string& name : missing) lines.push_back(Quoted(FileNamePart(name)) + "が見つかりません。");
  for (const TListProblem& problem : problems) lines.push_back(ProblemLine(problem));
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < MaxNamed; ++i) text += (i ? CrLf : "") + lines[i];
  if (lines.size() > MaxNamed)
    text += CrLf + ("ほか " + CommaStr(static_cast<std::int64_t>(lines.size() - MaxNamed)) + " 件の問題があります。");
  if (!damaged.empty() || !missing.empty()) text += CrLf + std::string("これらのファイルをもう一度送ってもらうか、コピーし直してください。");
  return text;
}

std::string CrcMismatchText(const std::string& crcName) {
  return "結合したファイルのサイズまたは CRC-32 が、チェックサムファイル" + Quoted(FileNamePart(crcName)) +
         "と一致しません。" + CrLf + "ファイルをもう一度送ってもらうか、コピーし直してください。";
}

std::string Sha256CheckedLine(std::int64_t pieces) {
  return "SHA-256 で " + CommaStr(pieces) + " 個のファイルを確認しました。";
}

std::string Crc32CheckedLine() { return "CRC-32 で結合したファイルを確認しました。"; }

std::string AllIntactText(std::int64_t pieces) { return CommaStr(pieces) + " 個のファイルはすべて正常です。"; }

std::string NoChecksumFileText() {
  return "チェックサムファイル(.sha256 または .crc)が見つからないため、検証できません。";
}

}  // namespace tavrin
