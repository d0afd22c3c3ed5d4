// tavrin-bench: runs the real split and join workers without a window, so
// that they can be timed as whole processes against split and cat.
//
//   tavrin-bench split [--no-checksums] [--recovery N|P%] SOURCE PIECE_SIZE FOLDER
//   tavrin-bench join TARGET SOURCE...
//   tavrin-bench verify PIECE...
//   tavrin-bench batch SOURCE PIECE...
//   tavrin-bench repair PIECE...
//
// split and join print progress lines and errors to standard error and exit
// 0 when the worker succeeded, 1 otherwise. split writes the checksum files
// (and with --recovery STEM.par2 and its recovery files for N lost pieces
// or P% of the pieces; exit 3 when the split was whole but the recovery
// stage was stopped or failed)
// as the window does unless told not to; join checks the pieces against them
// as the window does, a question taking its default (an incomplete set is
// not joined). verify prints "NAME: OK", "NAME: DAMAGED" or "NAME: MISSING"
// for each piece of the set and exits 0 when all are intact, 1 otherwise, 2
// without a checksum file; where recovery files (STEM.par2, STEM.vol*.par2)
// are beside a damaged set, a last line says "repairable" or "not
// repairable: N more recovery slices needed", and with no other checksum
// file they are the checksum source. repair rebuilds the damaged and missing
// pieces of the set from its recovery files, printing "NAME: REBUILT" for
// each, and exits 0 when every piece is whole afterwards, 1 when the
// recovery data doesn't suffice (the last line as verify's), 2 for a usage
// error or no usable recovery file. batch writes the bytes of the join batch file for
// these pieces to standard output, or exits 1 with the reason when the names
// can't be written into a batch file.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchText.h"
#include "BenchMain.h"
#include "ConsolePorts.h"
#include "FakeWindowThread.h"
#include "MyThread.h"
#include "PathScan.h"
#include "StartUp.h"
#include "platform/Os.h"
#include "recovery/RecoveryPlan.h"

namespace {

using namespace tavrin;

int Usage() {
  std::fputs(
      "usage: tavrin-bench split [--no-checksums] [--recovery N|P%] SOURCE PIECE_SIZE FOLDER\n"
      "       tavrin-bench join TARGET SOURCE...\n"
      "       tavrin-bench verify PIECE...\n"
      "       tavrin-bench batch SOURCE PIECE...\n"
      "       tavrin-bench repair PIECE...\n"
      "verify and repair exit 0 when the set is whole, 1 when it is damaged or can't\n"
      "be repaired, 2 for a usage error or no checksum or recovery file (par2's own\n"
      "exit codes differ).\n",
      stderr);
  return 2;
}

// verify's and repair's last line for a damaged set with recovery files.
void PrintRepairLine(TVerifyThread::TRepair repair, std::size_t moreNeeded) {
  if (repair == TVerifyThread::TRepair::Repairable) std::printf("repairable\n");
  if (repair == TVerifyThread::TRepair::NotRepairable)
    std::printf("not repairable: %zu more recovery slice%s needed\n", moreNeeded, moreNeeded == 1 ? "" : "s");
}

// Starts `worker`, runs its calls on this thread until its end event, and
// gives the exit status.
int RunWorker(test::TFakeWindowThread& window, TThread& worker, const bool& succeeded) {
  bool ended = false;
  int status = 1;
  worker.FreeOnTerminate = false;
  window.ReportsInStep = false;  // posted, as the windows take them
  worker.OnTerminate = [&](TThread* sender) {
    ended = true;
    if (!sender->FatalError().empty()) std::fprintf(stderr, "failed: %s\n", sender->FatalError().c_str());
    status = succeeded ? 0 : 1;
  };
  worker.Start();
  // No limit: a benchmark of a large file may take its time.
  window.PumpUntil([&] { return ended; }, std::chrono::hours(24));
  return status;
}

int Split(const std::string& source, const std::string& pieceSizeText, const std::string& folder, bool checksums,
          recovery::TRecoveryAmount recoveryAmount) {
  std::int64_t pieceSize = 0;
  const char* end = pieceSizeText.data() + pieceSizeText.size();
  const auto [rest, error] = std::from_chars(pieceSizeText.data(), end, pieceSize);
  if (error != std::errc() || rest != end || pieceSize < 1) {
    std::fprintf(stderr, "PIECE_SIZE must be a whole number of bytes, 1 or more: %s\n", pieceSizeText.c_str());
    return 2;
  }
  test::TFakeWindowThread window;
  bench::TConsoleView view;
  TCutThread worker(window);
  worker.FSourceFile = source;
  worker.FPieceSize = pieceSize;
  worker.FDestFolder = folder;
  worker.FRemovable = os::IsRemovable(folder);
  worker.FChecksums = checksums;
  worker.FRecovery = recoveryAmount;
  worker.FDialog = &view;
  const int status = RunWorker(window, worker, worker.FSucceeded);
  if (status == 0 && worker.FRecoveryFailed) return 3;
  return status;
}

int Join(const std::string& target, std::vector<std::string> sources) {
  test::TFakeWindowThread window;
  bench::TConsoleView view;
  TPasteThread worker(window);
  worker.FTargetFile = target;
  worker.FFiles = std::move(sources);
  worker.FDialog = &view;
  return RunWorker(window, worker, worker.FSucceeded);
}

int Verify(std::vector<std::string> pieces) {
  test::TFakeWindowThread window;
  bench::TConsoleView view;
  TVerifyThread worker(window);
  worker.FFiles = std::move(pieces);
  worker.FDialog = &view;
  if (RunWorker(window, worker, worker.FSucceeded) != 0) return 1;
  if (!worker.FHasChecksumFile) {
    std::fprintf(stderr, "%s\n", worker.FReport.c_str());
    return 2;
  }
  bool intact = true;
  for (const TVerifyThread::TPiece& piece : worker.FPieces) {
    const char* state = piece.State == TVerifyThread::TState::Intact    ? "OK"
                        : piece.State == TVerifyThread::TState::Damaged ? "DAMAGED"
                                                                        : "MISSING";
    std::printf("%s: %s\n", piece.Name.c_str(), state);
    intact = intact && piece.State == TVerifyThread::TState::Intact;
  }
  PrintRepairLine(worker.FRepair, worker.FMoreNeeded);
  return intact ? 0 : 1;
}

int Repair(std::vector<std::string> pieces) {
  test::TFakeWindowThread window;
  bench::TConsoleView view;
  TRepairThread worker(window);
  worker.FFiles = std::move(pieces);
  worker.FDialog = &view;
  if (RunWorker(window, worker, worker.FSucceeded) != 0) return 1;
  using O = TRepairThread::TOutcome;
  switch (worker.FOutcome) {
    case O::NoRecovery:
    case O::Unusable: std::fprintf(stderr, "%s\n", worker.FReport.c_str()); return 2;
    case O::Conflict: std::fprintf(stderr, "%s\n", worker.FReport.c_str()); return 1;
    case O::NotEnough:
      std::fprintf(stderr, "%s\n", worker.FReport.c_str());
      PrintRepairLine(TVerifyThread::TRepair::NotRepairable, worker.FMoreNeeded);
      return 1;
    case O::Whole: break;
  }
  for (const std::string& name : worker.FRebuilt) std::printf("%s: REBUILT\n", name.c_str());
  return 0;
}

int Batch(const std::string& source, const std::vector<std::string>& pieces) {
  // Named after the split's own source.
  const TBatchText batch = BuildBatchText(pieces, FileNamePart(source));
  if (!batch.Error.empty()) {
    std::fprintf(stderr, "%s\n", batch.Error.c_str());
    return 1;
  }
  const std::string bytes = batch.Text + "\r\n";
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::perror("tavrin-bench: standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int tavrin::bench::BenchMain(const std::vector<std::string>& args) {
  // As the program: a kill leaves no temporary file of a piece or a join.
  StartProgram();
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if (command == "split") {
    bool checksums = true;
    recovery::TRecoveryAmount amount;
    std::size_t at = 1;
    for (; at < args.size() && args[at].rfind("--", 0) == 0; ++at) {
      if (args[at] == "--no-checksums") {
        checksums = false;
      } else if (args[at] == "--recovery" && at + 1 < args.size()) {
        const auto parsed = recovery::ParseRecoveryAmount(args[++at]);
        if (!parsed) {
          std::fprintf(stderr, "--recovery takes a count of pieces (1 or more) or a percentage (1%% to 100%%): %s\n",
                       args[at].c_str());
          return 2;
        }
        amount = *parsed;
      } else {
        return Usage();
      }
    }
    if (args.size() - at != 3) return Usage();
    return Split(args[at], args[at + 1], args[at + 2], checksums, amount);
  }
  if (command == "verify" && args.size() >= 2) return Verify({args.begin() + 1, args.end()});
  if (command == "join" && args.size() >= 3) return Join(args[1], {args.begin() + 2, args.end()});
  if (command == "repair" && args.size() >= 2) return Repair({args.begin() + 1, args.end()});
  if (command == "batch" && args.size() >= 3) return Batch(args[1], {args.begin() + 2, args.end()});
  return Usage();
}
