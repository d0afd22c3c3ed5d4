// tavrin-bench: runs the real split and join workers without a window, so
// that they can be timed as whole processes against split and cat.
//
//   tavrin-bench split [--no-checksums] SOURCE PIECE_SIZE FOLDER
//   tavrin-bench join TARGET SOURCE...
//   tavrin-bench verify PIECE...
//   tavrin-bench batch SOURCE PIECE...
//   tavrin-bench hash FILE
//
// split and join print progress lines and errors to standard error and exit
// 0 when the worker succeeded, 1 otherwise; split exits 3 when the pieces are
// whole but a checksum file could not be written. split writes the checksum files
// as the window does unless told not to; join checks the pieces against them
// as the window does, a question taking its default (an incomplete set is
// not joined; a checksum file that can't be used is not joined either).
// verify prints "NAME: OK", "NAME: DAMAGED", "NAME: MISSING", "NAME: NOT
// LISTED" (a given piece the checksum file doesn't name) or "NAME: NOT IN
// LIST" (a piece it names that was not given) for each piece, and "line N:
// UNREADABLE" for each line of the file that can't be read; it exits 0 when
// every given piece was checked intact and the list is the whole set, 1
// otherwise, 2 without a checksum file that can be used (the reason on
// standard error). batch writes the bytes of the join batch file for
// these pieces to standard output, or exits 1 with the reason when the names
// can't be written into a batch file. hash is the ceiling of a checksummed
// split: the checksum stage alone reads FILE from the page cache in parts of
// 1457664 bytes (so that both of its threads take SHA-256 work) and prints
// the CRC-32 of the whole; nothing is written.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchText.h"
#include "HashedCopy.h"
#include "Hashes.h"
#include "BenchMain.h"
#include "ChecksumSource.h"
#include "ConsolePorts.h"
#include "FakeWindowThread.h"
#include "MyThread.h"
#include "PathScan.h"
#include "StartUp.h"
#include "platform/Os.h"

namespace {

using namespace tavrin;

int Usage() {
  std::fputs(
      "usage: tavrin-bench split [--no-checksums] SOURCE PIECE_SIZE FOLDER\n"
      "       tavrin-bench join TARGET SOURCE...\n"
      "       tavrin-bench verify PIECE...\n"
      "       tavrin-bench batch SOURCE PIECE...\n"
      "       tavrin-bench hash FILE\n"
      "split exits 3 when the pieces are whole but a checksum file could not be written.\n",
      stderr);
  return 2;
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

int Split(const std::string& source, const std::string& pieceSizeText, const std::string& folder, bool checksums) {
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
  worker.FDialog = &view;
  const int status = RunWorker(window, worker, worker.FSucceeded);
  if (!worker.FStaleChecksumFiles.empty())
    std::fprintf(stderr, "%s\n", StaleChecksumFilesText(worker.FStaleChecksumFiles).c_str());
  // The pieces are whole, but not every checksum file is: a script must not
  // take this run for a complete one.
  if (status == 0 && worker.FChecksumFileMissing) return 3;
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
  for (const TVerifyThread::TPiece& piece : worker.FPieces) {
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
  for (const int line : worker.FBadLines) std::printf("line %d: UNREADABLE\n", line);
  if (!worker.FAllIntact) std::fprintf(stderr, "%s\n", worker.FReport.c_str());
  return worker.FAllIntact ? 0 : 1;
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

int Hash(const std::string& path) {
  constexpr std::int64_t Part = 1457664;
  try {
    os::TReadFile file = os::TReadFile::Open(path);
    TChecksumPipeline stage;
    std::int64_t part = 0;
    for (std::int64_t done = 0; done < file.Size(); done += Part, ++part) {
      CopyHashed(file, nullptr, std::min(Part, file.Size() - done), stage, part);
      stage.EndPart(part);
    }
    std::printf("%s\n", Crc32Hex(stage.Finish().Crc32).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace

int tavrin::bench::BenchMain(const std::vector<std::string>& args) {
  // As the program: a kill leaves no temporary file of a piece or a join.
  StartProgram();
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if (command == "split" && args.size() == 4) return Split(args[1], args[2], args[3], true);
  if (command == "split" && args.size() == 5 && args[1] == "--no-checksums") return Split(args[2], args[3], args[4], false);
  if (command == "verify" && args.size() >= 2) return Verify({args.begin() + 1, args.end()});
  if (command == "join" && args.size() >= 3) return Join(args[1], {args.begin() + 2, args.end()});
  if (command == "hash" && args.size() == 2) return Hash(args[1]);
  if (command == "batch" && args.size() >= 3) return Batch(args[1], {args.begin() + 2, args.end()});
  return Usage();
}
