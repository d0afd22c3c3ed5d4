#pragma once
// Tests that check what the program wrote with the system's own tools
// (sha256sum, sh, par2): POSIX systems only.

#include <cstdint>
#include <string>

namespace tavrin::test {

// Runs a shell command in `folder`; its exit status (-1 when it didn't end
// normally). RunQuietIn sends the command's output to /dev/null.
int RunIn(const std::string& folder, const std::string& command);
int RunQuietIn(const std::string& folder, const std::string& command);

// Whether Debian's par2 (par2cmdline) is there to check recovery files.
bool HavePar2();
// Skips the test, with the reason, without par2.
#define TAVRIN_REQUIRE_PAR2() \
  if (!::tavrin::test::HavePar2()) GTEST_SKIP() << "par2 (Debian package par2) is not installed"

// The command that runs `program` (a path, quoted here) as a Japanese user
// runs it: its texts in Japanese, as the window shows them, whatever the
// locale of the test run.
std::string InJapanese(const std::string& program);

// Flips one byte of a file in place.
void FlipByte(const std::string& path, std::int64_t offset);

}  // namespace tavrin::test
