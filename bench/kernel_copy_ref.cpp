// kernel-copy-ref: the yardstick of compare.sh. A splitter and a joiner that
// do nothing but open, copy_file_range and close, so that the kernel moves
// every byte and nothing else is timed: no buffer, no progress, no fallback
// (a file system that refuses copy_file_range makes it fail), no temporary
// file, no checks beyond what a copy needs.
//
//   kernel-copy-ref split SOURCE PIECE_SIZE FOLDER   pieces FOLDER/name.000, .001, ...
//   kernel-copy-ref join TARGET PIECE...              TARGET created or truncated
//
// Pieces are named by tavrin's own PieceName: the source's file name with its
// extension (from the last dot) replaced by the index, three digits at least.
// Only the naming comes from tavrin_core; the bytes move by copy_file_range.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "split/PiecePlan.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "kernel-copy-ref: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  std::_Exit(1);
}

// Moves `count` bytes, or up to the end of `in` when count < 0.
void Copy(int in, int out, std::int64_t count, const std::string& inPath) {
  constexpr std::int64_t Step = std::int64_t{1} << 30;
  while (count != 0) {
    const std::int64_t want = count < 0 ? Step : std::min(count, Step);
    const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(want), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("copy_file_range from", inPath);
    }
    if (got == 0) {
      if (count < 0) return;
      errno = 0;
      Fail("source ended early:", inPath);
    }
    if (count > 0) count -= got;
  }
}

int OpenOut(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("can't create", path);
  return fd;
}

void CloseOut(int fd, const std::string& path) {
  if (::close(fd) != 0) Fail("can't close", path);
}

int Split(const std::string& source, std::int64_t pieceSize, std::string folder) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("can't open", source);
  struct stat st {};
  if (::fstat(in, &st) != 0) Fail("can't stat", source);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::int64_t index = 0;
  for (std::int64_t left = st.st_size; left > 0; left -= pieceSize, ++index) {
    const std::string path = folder + tavrin::PieceName(source, index);
    const int out = OpenOut(path);
    Copy(in, out, std::min(left, pieceSize), source);
    CloseOut(out, path);
  }
  ::close(in);
  return 0;
}

int Join(const std::string& target, char** pieces, int count) {
  const int out = OpenOut(target);
  for (int i = 0; i < count; ++i) {
    const int in = ::open(pieces[i], O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail("can't open", pieces[i]);
    Copy(in, out, -1, pieces[i]);
    ::close(in);
  }
  CloseOut(out, target);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: kernel-copy-ref split SOURCE PIECE_SIZE FOLDER\n"
      "       kernel-copy-ref join TARGET PIECE...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "split" && argc == 5) {
    std::int64_t size = 0;
    const std::string_view text = argv[3];
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || rest != text.data() + text.size() || size < 1) return Usage();
    return Split(argv[2], size, argv[4]);
  }
  if (command == "join" && argc >= 4) return Join(argv[2], argv + 3, argc - 3);
  return Usage();
}
