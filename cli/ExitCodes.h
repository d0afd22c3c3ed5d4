#pragma once
// tavrin-cli's exit codes, one table for every command (the manual page's
// EXIT STATUS lists the same). A signal that ends the program (SIGINT,
// SIGTERM, SIGHUP) gives 128 + its number, 130 or 143 for the usual two,
// after the temporary files are removed (StartUp.h).

namespace tavrin::cli {

enum TExitCode : int {
  ExitDone = 0,
  // The job failed or was refused, or a checked piece is damaged or missing.
  ExitFailed = 1,
  // The command line is wrong, or a checksum or recovery file that the
  // command needs is not there.
  ExitUsage = 2,
  // The pieces are whole, but a checksum or recovery file could not be
  // written.
  ExitNoChecksumFile = 3,
};

}  // namespace tavrin::cli
