/*
 * Test helpers for POSIX systems: run shell commands in a folder and get their exit status, check
 * that par2 is installed, corrupt one byte of a file, and build a command that runs a program
 * under a Japanese locale.
 */
#include "Shell.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

namespace tavrin::test {

int RunIn(const std::string& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder + "' && " + command).c_str());
  // A status that shows no normal exit, such as death by a signal, becomes -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQuietIn(const std::string& folder, const std::string& command) {
  return RunIn(folder, command + " >/dev/null 2>&1");
}

bool HavePar2() { return std::system("par2 -V >/dev/null 2>&1") == 0; }

void FlipByte(const std::string& path, std::int64_t offset) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(offset);
  char byte = 0;
  file.get(byte);
  file.seekp(offset);
  // XOR with the nonzero mask 0x5A always changes the byte; for example, 0x00 becomes 0x5A.
  file.put(static_cast<char>(byte ^ 0x5A));
}

std::string InJapanese(const std::string& program) { return "env LC_ALL=ja_JP.UTF-8 '" + program + "'"; }

}  // namespace tavrin::test
