// tavrin-cli: the split and join workers of the window program, without a
// window, for users and their scripts (and, as tavrin-bench, for the
// benchmarks, which time it against split and cat).
//
//   tavrin-cli split [--no-checksums] [--no-overwrite] [--remove-old-pieces] [--recovery N|P%] SOURCE PIECE_SIZE FOLDER
//   tavrin-cli split [OPTION]... --parts N | --mail LIMIT SOURCE FOLDER   (and --first 1: from NAME.001)
//   tavrin-cli --json split|join|verify|repair ...   (one JSON document on stdout, JsonReport.h)
//   tavrin-cli join [--no-overwrite] TARGET PIECE...
//   tavrin-cli verify PIECE...
//   tavrin-cli batch SOURCE PIECE...
//   tavrin-cli repair PIECE...
//   tavrin-cli hash FILE        (for the benchmarks: the checksum stage alone)
//
// split writes the checksum files as the window does unless told not to,
// and with --recovery STEM.par2 and its recovery files (recovery/); a
// source of 0 bytes is refused as the window refuses it. join checks the
// pieces against them as the window does, rebuilds lost pieces from the
// recovery files, and prints "NAME: REBUILT" for each and one summary line.
// A question takes its default unless a flag answers it (ConsolePorts.h); a
// checksum file that can't be used is not joined. verify prints "NAME: OK",
// "NAME: DAMAGED", "NAME: MISSING", "NAME: NOT LISTED" (a given piece the
// checksum file doesn't name) or "NAME: NOT IN LIST" (a piece it names that
// was not given) for each piece, and "line N: UNREADABLE" for each line of
// the file that can't be read; where recovery files (STEM.par2,
// STEM.vol*.par2) are beside a damaged set, a last line says what repair
// would do: "repairable" (past 512 lost slices "repairable by count (...)")
// or "not repairable:" and why, and with no other checksum file they are the
// checksum source. repair rebuilds the damaged and missing pieces of the set
// from its recovery files, printing "NAME: REBUILT" for each (exit 0 when
// every piece is whole afterwards, 1 when the recovery data doesn't suffice,
// disagrees with STEM.sha256 or a piece is a symbolic link, 2 without a
// usable recovery file), and otherwise verify's last line. par2's own exit
// codes differ. batch writes the bytes of the join batch file for these
// pieces to standard output. The exit codes are those of ExitCodes.h.
//
// Texts follow the locale: Japanese under a Japanese one, English otherwise
// (the core's texts too, Language.h); the words in capitals above and the
// exit codes never change.

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "split/BatchText.h"
#include "split/SplitEndText.h"
#include "CliMain.h"
#include "checks/ChecksumSource.h"
#include "CliText.h"
#include "ConsolePorts.h"
#include "workers/QueuedWindowThread.h"
#include "ExitCodes.h"
#include "JsonReport.h"
#include "hashing/HashedCopy.h"
#include "hashing/Hashes.h"
#include "MyThread.h"
#include "text/PathScan.h"
#include "workers/StartUp.h"
#include "TavrinVersion.h"
#include "platform/Files.h"
#include "platform/Os.h"
#include "recovery/RecoveryPlan.h"
#include "split/MailLimitText.h"
#include "split/PieceSizeFor.h"
#include "sets/MyData.h"
#include "text/Language.h"
#include "workers/JobChecks.h"

namespace tavrin::cli {

namespace {

int Usage() {
  std::fputs(Text("usage: ", "使い方: "), stderr);
  std::fputs(
      "tavrin-cli split [--no-checksums] [--no-overwrite] [--remove-old-pieces] [--recovery N|P%] SOURCE PIECE_SIZE FOLDER\n"
      "       tavrin-cli split [OPTION]... [--first 0|1] --parts N|--mail LIMIT SOURCE FOLDER\n"
      "       tavrin-cli --json split|join|verify|repair ...\n"
      "       tavrin-cli join [--no-overwrite] TARGET PIECE...\n"
      "       tavrin-cli verify PIECE...\n"
      "       tavrin-cli batch SOURCE PIECE...\n"
      "       tavrin-cli repair PIECE...\n"
      "       tavrin-cli --help | --version\n",
      stderr);
  return ExitUsage;
}

int Help() {
  std::fputs(
      Text("usage: tavrin-cli COMMAND [OPTION]... ARGUMENT...\n"
           "Split a file into numbered pieces and join them again, as Tavrin does.\n"
           "\n"
           "  split SOURCE PIECE_SIZE FOLDER\n"
           "                 cut SOURCE into FOLDER/NAME.000, NAME.001, ... of PIECE_SIZE\n"
           "                 bytes (suffixes K, M, G: 1024-based; KB, MB, GB: 1000-based)\n"
           "                 and write NAME.sha256 and NAME.crc beside them; a SOURCE of\n"
           "                 0 bytes is refused\n"
           "    --no-checksums       write no checksum files\n"
           "    --no-overwrite       keep existing pieces (the split stops at the first one)\n"
           "    --remove-old-pieces  remove pieces of an earlier split numbered past the\n"
           "                         new last piece\n"
           "    --recovery N|P%      also write NAME.par2 and PAR2 recovery files that\n"
           "                         rebuild N lost pieces, or P% of the pieces (1% to 100%)\n"
           "    --parts N            N pieces (2 to 32767) in place of PIECE_SIZE\n"
           "    --mail LIMIT         pieces (and recovery files) that each fit a mail of\n"
           "                         LIMIT bytes once base64-encoded, in place of PIECE_SIZE\n"
           "    --first 0|1          number the pieces from NAME.000 (0) or NAME.001 (1)\n"
           "  join TARGET PIECE...  join the pieces in the order given into TARGET; a set\n"
           "                 with NAME.sha256 or NAME.crc beside it is checked, pieces\n"
           "                 lost or damaged are rebuilt from its recovery files\n"
           "                 (NAME: REBUILT), and one last line says what was joined and\n"
           "                 how it was checked\n"
           "    --no-overwrite       refuse when TARGET exists\n"
           "  verify PIECE...  check the pieces against their set's checksum file (or its\n"
           "                 recovery files) and print NAME: OK, DAMAGED, MISSING,\n"
           "                 NOT LISTED or NOT IN LIST for each and line N: UNREADABLE;\n"
           "                 for a damaged set with recovery files a last line, repairable\n"
           "                 or not repairable: N more recovery slices needed\n"
           "  batch SOURCE PIECE...  print the join batch file for these pieces\n"
           "  repair PIECE...  rebuild the set's damaged and missing pieces from its\n"
           "                 recovery files (NAME.par2, NAME.vol*.par2); NAME: REBUILT\n"
           "  --json         (before the command) print one JSON document on standard\n"
           "                 output for split, join, verify and repair\n"
           "  --help         show this help\n"
           "  --version      show the version\n"
           "\n"
           "A question takes its default unless an option answers it: existing pieces and\n"
           "targets are overwritten; a set that its checksum file calls incomplete, or\n"
           "whose checksum files can't be used, is not joined. Pieces without a checksum\n"
           "file are joined unchecked, and the last line says so. Progress goes to\n"
           "standard error when it is a terminal, each stage on a line of its own. Texts\n"
           "are in Japanese under a Japanese locale and in English otherwise; the words in\n"
           "capitals and the exit codes are the same under every locale.\n"
           "\n"
           "Exit status: 0 done; 1 failed, refused or damaged, or a SOURCE of 0 bytes;\n"
           "2 usage error or no checksum file where one is needed; 3 the pieces are whole\n"
           "but a checksum or recovery file could not be written; 130 or 143 interrupted.\n",
           "使い方: tavrin-cli コマンド [オプション]... 引数...\n"
           "Tavrin と同じようにファイルを番号付きのファイルに分割し、また結合します。\n"
           "\n"
           "  split 元のファイル 分割サイズ フォルダ\n"
           "                 元のファイルを分割サイズ（バイト。K, M, G は 1024 倍、KB, MB, GB\n"
           "                 は 1000 倍）ごとに フォルダ/名前.000, 名前.001, ... に分割し、\n"
           "                 名前.sha256 と 名前.crc を作成します。0 バイトのファイルは\n"
           "                 分割しません\n"
           "    --no-checksums       チェックサムファイルを作成しません\n"
           "    --no-overwrite       既存の分割したファイルを上書きしません（最初の既存の\n"
           "                         ファイルで中止）\n"
           "    --remove-old-pieces  以前の分割で残った、新しい最後のファイルより後の番号の\n"
           "                         分割したファイルを削除します\n"
           "    --recovery N|P%      N 個（または P%、1% から 100%）の分割したファイルを\n"
           "                         作り直せる 名前.par2 と PAR2 の修復用ファイルも作成します\n"
           "    --parts N            分割サイズの代わりに N 個（2 から 32767）に分割します\n"
           "    --mail LIMIT         分割サイズの代わりに、base64 で送っても LIMIT バイトの\n"
           "                         メールに収まるサイズに分割します（修復用ファイルも）\n"
           "    --first 0|1          番号を 名前.000（0）または 名前.001（1）から始めます\n"
           "  join 結合先 分割したファイル...\n"
           "                 指定した順に結合先へ結合します。名前.sha256 か 名前.crc の\n"
           "                 ある組は確認し、なくなったり壊れたりした分割したファイルは\n"
           "                 修復用ファイルで復元し（NAME: REBUILT）、最後の行に何をどう\n"
           "                 確認して結合したかを表示します\n"
           "    --no-overwrite       結合先が既に存在するときは結合しません\n"
           "  verify 分割したファイル...\n"
           "                 チェックサムファイル（または修復用ファイル）で分割したファイル\n"
           "                 を検証し、それぞれ NAME: OK、DAMAGED、MISSING、NOT LISTED、\n"
           "                 NOT IN LIST と line N: UNREADABLE を表示します。修復用ファイル\n"
           "                 のある壊れた組では、最後の行に repairable または\n"
           "                 not repairable: N more recovery slices needed を表示します\n"
           "  batch 元のファイル 分割したファイル...\n"
           "                 結合用バッチファイルの内容を表示します\n"
           "  repair 分割したファイル...\n"
           "                 修復用ファイル（名前.par2、名前.vol*.par2）で、壊れた分割した\n"
           "                 ファイルと見つからない分割したファイルを復元します\n"
           "                 （NAME: REBUILT）\n"
           "  --json         （コマンドの前に）split、join、verify、repair の結果を JSON で\n"
           "                 標準出力に表示します\n"
           "  --help         このヘルプを表示します\n"
           "  --version      バージョンを表示します\n"
           "\n"
           "質問はオプションで答えない限り既定の答えになります: 既存の分割したファイルと\n"
           "結合先は上書きします。チェックサムファイルでそろっていない組や、チェックサム\n"
           "ファイルを使えない組は結合しません。チェックサムファイルのない組は確認せずに\n"
           "結合し、最後の行にそう表示します。標準エラー出力が端末のときは、段階ごとに\n"
           "一行ずつ進行状況を表示します。日本語のロケールでは日本語で、それ以外では英語で\n"
           "表示します。大文字の語と終了コードはロケールによりません。\n"
           "\n"
           "終了コード: 0 完了; 1 失敗、拒否、破損、または 0 バイトのファイル; 2 使い方の\n"
           "誤り、または必要なチェックサムファイルがない; 3 分割したファイルはそろって\n"
           "いるがチェックサムファイルまたは修復用ファイルを作成できなかった;\n"
           "130 または 143 中断された。\n"),
      stdout);
  return ExitDone;
}

int Version() {
  std::printf("tavrin-cli %d.%d.%d.%d\n", TAVRIN_VERSION_MAJOR, TAVRIN_VERSION_MINOR, TAVRIN_VERSION_PATCH,
              TAVRIN_VERSION_BUILD);
  return ExitDone;
}

// Bytes from "1457664", "700M" or "700MB": K, M, G count 1024, 1024², 1024³,
// KB, MB, GB 1000, 1000², 1000³, as GNU split's sizes. 0 when it is none.
std::int64_t ParsePieceSize(const std::string& text) {
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || number < 1) return 0;
  const std::string_view suffix(rest, static_cast<std::size_t>(end - rest));
  std::int64_t unit = 1;
  if (suffix.empty()) {
    unit = 1;
  } else if (suffix == "K") {
    unit = 1024;
  } else if (suffix == "M") {
    unit = 1024 * 1024;
  } else if (suffix == "G") {
    unit = 1024 * 1024 * 1024;
  } else if (suffix == "KB") {
    unit = 1000;
  } else if (suffix == "MB") {
    unit = 1000 * 1000;
  } else if (suffix == "GB") {
    unit = 1000 * 1000 * 1000;
  } else {
    return 0;
  }
  if (number > INT64_MAX / unit) return 0;
  return number * unit;
}

// Starts `worker`, runs its calls on this thread until its end event, and
// tells whether it succeeded.
bool RunWorker(TQueuedWindowThread& window, TConsoleView& view, TWorkerThread& worker) {
  bool ended = false;
  worker.FreeOnTerminate = false;
  worker.FDialog = &view;
  worker.OnTerminate = [&](TThread* sender) {
    ended = true;
    view.EndProgressLine();
    if (!sender->FatalError().empty()) {
      std::fprintf(stderr, "tavrin-cli: %s%s\n", Text("failed: ", "失敗しました: "), sender->FatalError().c_str());
    }
  };
  worker.Start();
  window.RunUntil([&] { return ended; });
  return worker.FSucceeded;
}

// The options before the positional arguments; false on one it doesn't know.
struct TOptions {
  bool Checksums = true;
  recovery::TRecoveryAmount Recovery;
  TAnswers Answers;
  std::int64_t Parts = 0;      // --parts: pieces wanted, 0 for none
  std::int64_t MailLimit = 0;  // --mail: bytes, 0 for none
  int FirstNumber = FirstNumberZero;
};
bool TakeOptions(std::vector<std::string>& args, TOptions& options, bool forSplit) {
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    const std::string option = args.front();
    args.erase(args.begin());
    if (option == "--") break;
    if (option == "--no-overwrite") {
      options.Answers.Overwrite = false;
    } else if (forSplit && option == "--no-checksums") {
      options.Checksums = false;
    } else if (forSplit && option == "--remove-old-pieces") {
      options.Answers.RemoveOldPieces = true;
    } else if (forSplit && option == "--recovery" && !args.empty()) {
      const auto amount = recovery::ParseRecoveryAmount(args.front());
      if (!amount) {
        std::fprintf(stderr, "tavrin-cli: %s%s\n",
                     Text("--recovery takes a count of pieces (1 or more) or a percentage (1% to 100%): ",
                          "--recovery には分割したファイルの数（1 以上）か割合（1% から 100%）を指定してください: "),
                     args.front().c_str());
        return false;
      }
      options.Recovery = *amount;
      args.erase(args.begin());
    } else if (forSplit && option == "--parts" && !args.empty()) {
      std::int64_t parts = 0;
      const std::string& text = args.front();
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts);
      if (error != std::errc() || end != text.data() + text.size() || parts < MinPieceCount || parts > MaxPieceCount) {
        std::fprintf(stderr, "tavrin-cli: %s%s\n",
                     Text("--parts takes a count from 2 to 32767: ", "--parts には 2 から 32767 までの数を指定してください: "),
                     text.c_str());
        return false;
      }
      options.Parts = parts;
      args.erase(args.begin());
    } else if (forSplit && option == "--mail" && !args.empty()) {
      options.MailLimit = ParsePieceSize(args.front());
      if (MailPieceSize(options.MailLimit) < 1) {
        std::fprintf(stderr, "tavrin-cli: %s%s\n",
                     Text("--mail takes a limit of more than 64 KiB (K, M, G, KB, MB, GB allowed): ",
                          "--mail には 64KiB より大きい制限を指定してください (K, M, G, KB, MB, GB も使えます): "),
                     args.front().c_str());
        return false;
      }
      args.erase(args.begin());
    } else if (forSplit && option == "--first" && !args.empty()) {
      if (args.front() != "0" && args.front() != "1") {
        std::fprintf(stderr, "tavrin-cli: %s%s\n",
                     Text("--first takes 0 or 1: ", "--first には 0 か 1 を指定してください: "), args.front().c_str());
        return false;
      }
      options.FirstNumber = args.front() == "1" ? FirstNumberOne : FirstNumberZero;
      args.erase(args.begin());
    } else {
      std::fprintf(stderr, "tavrin-cli: %s%s\n", Text("unknown option: ", "不明なオプションです: "), option.c_str());
      return false;
    }
  }
  return true;
}

// The piece size of --parts (for the source's size now) or --mail.
std::int64_t SizedPiece(const std::string& source, const TOptions& options) {
  if (options.Parts > 0) return PieceSizeForCount(FileSizeOf(source), options.Parts);
  return MailPieceSize(options.MailLimit);
}

// Before the first piece is written: recovery files that PAR2 can't number
// or that can't fit the mail limit are refused, and nothing is split (the
// window's question, answered with its default No).
bool RecoveryFitsBeforeSplit(const std::string& source, std::int64_t pieceSize, const TOptions& options) {
  const std::int64_t maxFile = options.MailLimit > 0 ? pieceSize : 0;
  const auto layout = recovery::PlanRecovery(FileSizeOf(source), pieceSize, options.Recovery, maxFile);
  if (!layout) return true;
  if (!recovery::FitsPar2(*layout)) {
    std::fprintf(stderr, "tavrin-cli: %s\n",
                 Text("too many pieces for recovery files (PAR2 numbers at most 32,768 slices); nothing was split",
                      "分割したファイルの数が多すぎるため、修復用ファイルを作成できません（PAR2 で扱えるのは "
                      "32,768 スライスまでです）。分割しませんでした。"));
    return false;
  }
  if (!recovery::FitsFileLimit(*layout)) {
    std::fprintf(stderr, "tavrin-cli: %s%s\n",
                 Text("the recovery files can't fit a mail of ", "修復用ファイルがメールの制限に収まりません。分割しませんでした: "),
                 MailLimitName(options.MailLimit).c_str());
    return false;
  }
  return true;
}

int Split(std::vector<std::string> args, TReport* report) {
  TOptions options;
  if (!TakeOptions(args, options, true)) return Usage();
  // --parts and --mail stand in for PIECE_SIZE: SOURCE FOLDER alone.
  const bool sized = options.Parts > 0 || options.MailLimit > 0;
  if ((options.Parts > 0 && options.MailLimit > 0) || args.size() != (sized ? 2u : 3u)) return Usage();
  if (sized) args.insert(args.begin() + 1, std::string());
  const std::int64_t pieceSize = sized ? SizedPiece(args[0], options) : ParsePieceSize(args[1]);
  if (sized && !RecoveryFitsBeforeSplit(args[0], pieceSize, options)) return ExitFailed;
  if (pieceSize < 1) {
    std::fprintf(stderr, "tavrin-cli: %s%s\n",
                 Text("PIECE_SIZE must be a whole number of bytes, 1 or more (K, M, G, KB, MB, GB allowed): ",
                      "分割サイズは 1 以上のバイト数で指定してください（K, M, G, KB, MB, GB も使えます）: "),
                 args[1].c_str());
    return ExitUsage;
  }
  // As the window refuses it: a split of nothing writes nothing, and says so.
  if (os::KindOf(args[0]) == os::TKind::File && FileSizeOf(args[0]) == 0) {
    std::fprintf(stderr, "tavrin-cli: %s\n", ZeroSizeSourceText().c_str());
    return ExitFailed;
  }
  TConsoleView view(options.Answers, ErrorIsTerminal());
  TQueuedWindowThread window;
  TCutThread worker(window);
  worker.FSourceFile = args[0];
  worker.FPieceSize = pieceSize;
  worker.FDestFolder = args[2];
  worker.FRemovable = os::IsRemovable(args[2]);
  worker.FChecksums = options.Checksums;
  worker.FRecovery = options.Recovery;
  worker.FFirstNumber = options.FirstNumber;
  worker.FMailLimit = options.MailLimit;
  const bool succeeded = RunWorker(window, view, worker);
  if (report) ReportSplit(*report, worker);
  const TSplitOutcome& outcome = worker.FOutcome;
  if (!outcome.StaleChecksumFiles.empty())
    std::fprintf(stderr, "tavrin-cli: %s\n", StaleChecksumFilesText(outcome.StaleChecksumFiles).c_str());
  if (!succeeded) return ExitFailed;
  // The pieces are whole, but not every checksum or recovery file is: a
  // script must not take this run for a complete one.
  if (outcome.ChecksumFileMissing || outcome.RecoveryMissing()) return ExitNoChecksumFile;
  return ExitDone;
}

// join's last line: what was joined into what, and how it was checked.
std::string JoinSummaryLine(const TPasteThread& worker) {
  std::string how;
  switch (worker.FChecked) {
    case TPasteThread::TChecked::BySha256: how = Say({"SHA-256 で確認済み", "checked by SHA-256"}); break;
    case TPasteThread::TChecked::ByCrc: how = Say({"CRC-32 で確認済み", "checked by CRC-32"}); break;
    case TPasteThread::TChecked::Unchecked:
      how = Say({"チェックサムファイルがないため確認していません", "not checked: no checksum file"});
      break;
  }
  return Say({"{1} 個のファイルを「{2}」に結合しました（{3}）。", "Joined {1} file(s) into \"{2}\" ({3})."},
             {CommaStr(static_cast<std::int64_t>(worker.FFiles.size())), worker.FTargetFile, how});
}

int Join(std::vector<std::string> args, TReport* report) {
  TOptions options;
  if (!TakeOptions(args, options, false) || args.size() < 2) return Usage();
  if (!options.Answers.Overwrite && os::EntryExists(args[0])) {
    std::fprintf(stderr, "tavrin-cli: %s%s\n",
                 Text("the target exists and --no-overwrite was given: ",
                      "結合先が既に存在し、--no-overwrite が指定されています: "),
                 args[0].c_str());
    return ExitFailed;
  }
  TConsoleView view(options.Answers, ErrorIsTerminal());
  TQueuedWindowThread window;
  TPasteThread worker(window);
  worker.FTargetFile = args[0];
  worker.FFiles = {args.begin() + 1, args.end()};
  const bool joined = RunWorker(window, view, worker);
  if (report) ReportJoin(*report, worker);
  if (!joined) return ExitFailed;
  // A .sha256 the .crc stood in for is named, as the window's end box names it.
  if (!worker.FUnusedChecksumFiles.empty())
    std::fprintf(stderr, "tavrin-cli: %s\n", UnusableLines(worker.FUnusedChecksumFiles).c_str());
  if (!report) {
    for (const std::string& name : worker.RebuiltPieces()) std::printf("%s: REBUILT\n", name.c_str());
    std::printf("%s\n", JoinSummaryLine(worker).c_str());
  }
  return ExitDone;
}

// verify's and repair's last line for a damaged set with recovery files:
// what a repair does (verify says it before, from the same judgement).
void PrintRepairLine(const TRepairVerdict& verdict, std::size_t moreNeeded, bool byCount, std::size_t lost) {
  using K = TRepairVerdict::TKind;
  const std::string first = verdict.Names.empty() ? std::string() : verdict.Names.front();
  switch (verdict.Kind) {
    case K::NoRecovery: break;
    case K::Repairable:
      if (byCount)
        std::printf("repairable by count (%zu lost slices, solved when repairing)\n", lost);
      else
        std::printf("repairable\n");
      break;
    case K::NotEnough:
      std::printf("not repairable: %zu more recovery slice%s needed\n", moreNeeded, moreNeeded == 1 ? "" : "s");
      break;
    case K::Conflict:
      std::printf("not repairable: the recovery files and the .sha256 disagree on %s\n", first.c_str());
      break;
    case K::Link: std::printf("not repairable: %s is a symbolic link\n", first.c_str()); break;
    case K::Tied: std::printf("not repairable: two sets of recovery files match the pieces\n"); break;
    case K::Unusable: std::printf("not repairable: the recovery files can't be used\n"); break;
    case K::Whole: std::printf("not repairable: the recovery files find nothing damaged\n"); break;
  }
}

int Verify(std::vector<std::string> pieces, TReport* report) {
  if (pieces.empty()) return Usage();
  TConsoleView view({}, ErrorIsTerminal());
  TQueuedWindowThread window;
  TVerifyThread worker(window);
  worker.FFiles = std::move(pieces);
  const bool ran = RunWorker(window, view, worker);
  if (report) ReportVerify(*report, worker);
  if (!ran) return ExitFailed;
  if (!worker.FHasChecksumFile) {
    std::fprintf(stderr, "tavrin-cli: %s\n", worker.FReport.c_str());
    return ExitUsage;
  }
  for (const TVerifyThread::TPiece& piece : worker.FPieces) {
    if (report) break;  // the JSON document says it all on stdout
    const char* state = "OK";
    switch (piece.State) {
      case TVerifyThread::TState::Intact: break;
      case TVerifyThread::TState::Damaged: state = "DAMAGED"; break;
      case TVerifyThread::TState::Missing: state = "MISSING"; break;
      case TVerifyThread::TState::NotListed: state = "NOT LISTED"; break;
      case TVerifyThread::TState::NotInList: state = "NOT IN LIST"; break;
    }
    std::printf("%s: %s\n", piece.Name.c_str(), state);
  }
  if (!report) {
    for (const int line : worker.FBadLines) std::printf("line %d: UNREADABLE\n", line);
    if (worker.FRepair == TVerifyThread::TRepair::Repairable || worker.FRepair == TVerifyThread::TRepair::NotRepairable)
      PrintRepairLine(worker.FVerdict, worker.FMoreNeeded, worker.FByCount, worker.FLostSlices);
  }
  if (!worker.FAllIntact) {
    std::fprintf(stderr, "tavrin-cli: %s\n", worker.FReport.c_str());
  } else if (!worker.FUnusedChecksumFiles.empty()) {
    // All intact by the .crc: the .sha256 it stood in for is still named.
    std::fprintf(stderr, "tavrin-cli: %s\n", UnusableLines(worker.FUnusedChecksumFiles).c_str());
  }
  return worker.FAllIntact ? ExitDone : ExitFailed;
}

int Repair(std::vector<std::string> pieces, TReport* report) {
  if (pieces.empty()) return Usage();
  TConsoleView view({}, ErrorIsTerminal());
  TQueuedWindowThread window;
  TRepairThread worker(window);
  worker.FFiles = std::move(pieces);
  const bool ran = RunWorker(window, view, worker);
  if (report) ReportRepair(*report, worker);
  if (!ran) return ExitFailed;
  using O = TRepairThread::TOutcome;
  switch (worker.FOutcome) {
    case O::NoRecovery:
    case O::Unusable:
      std::fprintf(stderr, "tavrin-cli: %s\n", worker.FReport.c_str());
      if (!report) PrintRepairLine(worker.FVerdict, worker.FMoreNeeded, false, 0);
      return ExitUsage;
    case O::Conflict:
    case O::Link:
    case O::NotEnough:
      std::fprintf(stderr, "tavrin-cli: %s\n", worker.FReport.c_str());
      if (!report) PrintRepairLine(worker.FVerdict, worker.FMoreNeeded, false, 0);
      return ExitFailed;
    case O::Whole: break;
    case O::Stopped:
    case O::Failed: return ExitFailed;  // told already
  }
  if (!report)
    for (const std::string& name : worker.FRebuilt) std::printf("%s: REBUILT\n", name.c_str());
  return ExitDone;
}

int Batch(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  // Named after the split's own source.
  const TBatchText batch = BuildBatchText({args.begin() + 1, args.end()}, FileNamePart(args[0]));
  if (!batch.Error.empty()) {
    std::fprintf(stderr, "tavrin-cli: %s\n", batch.Error.c_str());
    return ExitFailed;
  }
  const std::string bytes = batch.Text + "\r\n";
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::perror("tavrin-cli: standard output");
    return ExitFailed;
  }
  return ExitDone;
}

// The ceiling of a checksummed split, for the benchmarks: the checksum stage
// alone reads FILE from the page cache in parts of 1457664 bytes (so that
// both of its threads take SHA-256 work) and prints the CRC-32 of the whole;
// nothing is written.
int Hash(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  constexpr std::int64_t Part = 1457664;
  try {
    os::TReadFile file = os::TReadFile::Open(args[0]);
    TChecksumPipeline stage;
    std::int64_t part = 0;
    for (std::int64_t done = 0; done < file.Size(); done += Part, ++part) {
      CopyHashed(file, nullptr, std::min(Part, file.Size() - done), stage, part);
      stage.EndPart(part);
    }
    std::printf("%s\n", Crc32Hex(stage.Finish().Crc32).c_str());
    return ExitDone;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavrin-cli: %s\n", e.what());
    return ExitFailed;
  }
}

// Runs a command for --json and prints its report as the only text on
// standard output.
int Reported(const std::string& command, const std::vector<std::string>& args) {
  TReport report;
  report.Command = command;
  int code = ExitUsage;
  if (command == "split") code = Split(args, &report);
  if (command == "join") code = Join(args, &report);
  if (command == "verify") code = Verify(args, &report);
  if (command == "repair") code = Repair(args, &report);
  report.ExitCode = code;
  const std::string text = JsonReportText(report);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("tavrin-cli: standard output");
    return ExitFailed;
  }
  return code;
}

}  // namespace

int CliMain(const std::vector<std::string>& allArgs) {
  // As the program: a kill leaves no temporary file of a piece or a join.
  StartProgram();
  // --json before the command: the report replaces the lines on stdout.
  const bool json = !allArgs.empty() && allArgs[0] == "--json";
  const std::vector<std::string> args(allArgs.begin() + (json ? 1 : 0), allArgs.end());
  // The user's language: the core's texts, and the system's reasons in
  // the language the system has for the user (strerror follows
  // LC_MESSAGES, in the character set of LC_CTYPE). Numbers stay in the C
  // locale.
  SetLanguage(JapaneseLocale() ? TLanguage::Japanese : TLanguage::English);
  std::setlocale(LC_CTYPE, "");
#ifdef LC_MESSAGES
  std::setlocale(LC_MESSAGES, "");
#endif
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (json && (command == "split" || command == "join" || command == "verify" || command == "repair"))
    return Reported(command, rest);
  if (command == "--help" || command == "-h") return Help();
  if (command == "--version") return Version();
  if (command == "split") return Split(rest, nullptr);
  if (command == "join") return Join(rest, nullptr);
  if (command == "verify") return Verify(rest, nullptr);
  if (command == "repair") return Repair(rest, nullptr);
  if (command == "batch") return Batch(rest);
  if (command == "hash") return Hash(rest);
  std::fprintf(stderr, "tavrin-cli: %s%s\n", Text("unknown command: ", "不明なコマンドです: "), command.c_str());
  return Usage();
}

}  // namespace tavrin::cli
