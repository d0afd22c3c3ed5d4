// copy-methods: splits and joins like tavrin with a chosen way of moving the
// bytes, to find which copy wins for which work on a given machine
// (bench/copy_methods.sh times them against each other).
//
//   copy-methods [OPTIONS] split SOURCE PIECE_SIZE FOLDER
//   copy-methods [OPTIONS] join TARGET PIECE...
//
//   -m cfr       copy_file_range, the whole count in one call (the default)
//   -m rw        read/write through one buffer of -b bytes (default 512k),
//                each read asking for exactly what is left of the count
//   -m splice    source -> pipe of -b bytes -> destination
//   -m sendfile  sendfile, the whole count in one call
//   -m mmap      write() straight from a mapping of the source, -b bytes a call
//   -m adaptive  copy_file_range or read/write through -b bytes, chosen as it
//                goes: each unit (a piece, or 8 MiB of a larger one) is timed,
//                the faster method so far copies the next one, and every 8th
//                unit goes to the other one to notice when the machine changes
//   -b SIZE      buffer or pipe size (k and m suffixes)
//   -s           posix_fadvise(SEQUENTIAL) on every file read
//   -p           one synchronous call per piece or source, handed to the
//                main thread and waited for (what a progress line per piece
//                costs when the window thread is idle)
//   -o direct    write each file under its name (the default)
//   -o tmpfile   write each file into an anonymous file (O_TMPFILE) in its
//                folder, linked under a hidden name and renamed into place
//   -o temp      join only: write into a mkstemp file in TMPDIR (else /tmp),
//                then rename it onto the target, or copy it there with the
//                same method when rename says EXDEV
//   -w SIZE      join only: start the writeback of every SIZE bytes written
//                (sync_file_range SYNC_FILE_RANGE_WRITE), without waiting

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "split/PiecePlan.h"

namespace {

enum class TMethod { Cfr, ReadWrite, Splice, Sendfile, Mmap, Adaptive };
enum class TOutput { Direct, TmpFile, Temp };

struct TOptions {
  TMethod Method = TMethod::Cfr;
  std::size_t Buffer = std::size_t{512} << 10;
  bool Sequential = false;
  bool Progress = false;
  TOutput Output = TOutput::Direct;
  std::int64_t WriteBackEvery = 0;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "copy-methods: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  std::_Exit(1);
}

// The window thread's stand-in: the main thread runs what the worker hands it.
class TMainThread {
public:
  void RunAndWait(std::function<void()> call) {
    std::unique_lock lock(FMutex);
    FCall = std::move(call);
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return !FCall; });
  }
  void Serve(const bool& done) {
    std::unique_lock lock(FMutex);
    while (true) {
      FChanged.wait(lock, [&] { return FCall || done; });
      if (FCall) {
        FCall();
        FCall = nullptr;
        FChanged.notify_all();
      } else if (done) {
        return;
      }
    }
  }
  void Finish(bool& done) {
    std::lock_guard lock(FMutex);
    done = true;
    FChanged.notify_all();
  }

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::function<void()> FCall;
};

class TCopier {
public:
  explicit TCopier(const TOptions& options) : FOptions(options) {
    if (options.Method == TMethod::ReadWrite || options.Method == TMethod::Adaptive) FBuffer = std::make_unique<char[]>(options.Buffer);
    if (options.Method == TMethod::Splice) {
      if (::pipe2(FPipe, O_CLOEXEC) != 0) Fail("pipe", "");
      if (::fcntl(FPipe[0], F_SETPIPE_SZ, static_cast<int>(options.Buffer)) < 0) Fail("F_SETPIPE_SZ", "");
    }
  }

  // Moves exactly `count` bytes from the current positions.
  void Copy(int in, int out, std::int64_t count, const std::string& inPath) {
    switch (FOptions.Method) {
      case TMethod::Cfr:
      case TMethod::Sendfile: KernelCopy(in, out, count, inPath); break;
      case TMethod::ReadWrite: ReadWrite(in, out, count, inPath); break;
      case TMethod::Splice: Splice(in, out, count, inPath); break;
      case TMethod::Mmap: Mapped(in, out, count, inPath); break;
      case TMethod::Adaptive: Adaptive(in, out, count, inPath); break;
    }
  }

  // Units copied by each method, for the report on standard error.
  std::int64_t Units[2] = {0, 0};

private:
  static std::int64_t Now() {
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
  }

  void Adaptive(int in, int out, std::int64_t count, const std::string& inPath) {
    constexpr std::int64_t Unit = std::int64_t{8} << 20;
    while (count > 0) {
      const std::int64_t step = std::min(count, Unit);
      // 0: the kernel's copy, 1: the buffer. Untried first, then the faster
      // per byte, the slower one every 8th unit.
      int pick = FNsPerByte[0] < 0 ? 0 : FNsPerByte[1] < 0 ? 1 : FNsPerByte[0] <= FNsPerByte[1] ? 0 : 1;
      if (FNsPerByte[0] >= 0 && FNsPerByte[1] >= 0 && ++FRound % 8 == 0) pick = 1 - pick;
      const std::int64_t start = Now();
      if (pick == 0) KernelCopy(in, out, step, inPath);
      else ReadWrite(in, out, step, inPath);
      const double cost = static_cast<double>(Now() - start) / static_cast<double>(step);
      FNsPerByte[pick] = FNsPerByte[pick] < 0 ? cost : (FNsPerByte[pick] + cost) / 2;
      ++Units[pick];
      count -= step;
    }
  }

  double FNsPerByte[2] = {-1, -1};
  std::int64_t FRound = 0;

  void KernelCopy(int in, int out, std::int64_t count, const std::string& inPath) {
    while (count > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 30));
      const ssize_t got = FOptions.Method != TMethod::Sendfile
                              ? ::copy_file_range(in, nullptr, out, nullptr, want, 0)
                              : ::sendfile(out, in, nullptr, want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) Fail("kernel copy from", inPath);
      count -= got;
    }
  }

  static void WriteAll(int out, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(out, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write", "");
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void ReadWrite(int in, int out, std::int64_t count, const std::string& inPath) {
    while (count > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(FOptions.Buffer)));
      const ssize_t got = ::read(in, FBuffer.get(), want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) Fail("read", inPath);
      WriteAll(out, FBuffer.get(), static_cast<std::size_t>(got));
      count -= got;
    }
  }

  void Splice(int in, int out, std::int64_t count, const std::string& inPath) {
    while (count > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(FOptions.Buffer)));
      ssize_t got = ::splice(in, nullptr, FPipe[1], nullptr, want, SPLICE_F_MOVE);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) Fail("splice from", inPath);
      count -= got;
      while (got > 0) {
        const ssize_t put = ::splice(FPipe[0], nullptr, out, nullptr, static_cast<std::size_t>(got), SPLICE_F_MOVE);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) Fail("splice to the destination of", inPath);
        got -= put;
      }
    }
  }

  void Mapped(int in, int out, std::int64_t count, const std::string& inPath) {
    if (count == 0) return;
    const off_t start = ::lseek(in, 0, SEEK_CUR);
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const off_t base = start / page * page;
    const auto length = static_cast<std::size_t>(start - base + count);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, in, base);
    if (map == MAP_FAILED) Fail("mmap", inPath);
    const char* data = static_cast<const char*>(map) + (start - base);
    for (std::int64_t done = 0; done < count;) {
      const auto step = static_cast<std::size_t>(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(FOptions.Buffer)));
      WriteAll(out, data + done, step);
      done += static_cast<std::int64_t>(step);
    }
    ::munmap(map, length);
    ::lseek(in, start + count, SEEK_SET);
  }

  TOptions FOptions;
  std::unique_ptr<char[]> FBuffer;
  int FPipe[2] = {-1, -1};
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A file being written, and how it gets its name when complete.
class TOutFile {
public:
  TOutFile(const std::string& path, TOutput output) : FPath(path), FOutput(output) {
    if (output == TOutput::TmpFile) {
      FFd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } else if (output == TOutput::Temp) {
      const char* tmp = std::getenv("TMPDIR");
      FTemp = std::string(tmp && *tmp ? tmp : "/tmp") + "/tmpXXXXXX";
      FFd = ::mkstemp(FTemp.data());
    } else {
      FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (FFd < 0) Fail("can't create", path);
  }
  int Fd() const { return FFd; }

  void Finish(TCopier& copier) {
    if (FOutput == TOutput::TmpFile) {
      const std::string hidden = FolderOf(FPath) + ".copy-methods-" + std::to_string(::getpid());
      const std::string proc = "/proc/self/fd/" + std::to_string(FFd);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail("linkat", hidden);
      if (::rename(hidden.c_str(), FPath.c_str()) != 0) Fail("rename onto", FPath);
    }
    if (::close(FFd) != 0) Fail("close", FPath);
    if (FOutput != TOutput::Temp) return;
    if (::rename(FTemp.c_str(), FPath.c_str()) == 0) return;
    if (errno != EXDEV) Fail("rename onto", FPath);
    // Another file system: copy, as a join must when its scratch file lives elsewhere.
    const int in = ::open(FTemp.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in < 0 || out < 0) Fail("can't copy to", FPath);
    struct stat st {};
    ::fstat(in, &st);
    copier.Copy(in, out, st.st_size, FTemp);
    ::close(in);
    ::unlink(FTemp.c_str());
    if (::close(out) != 0) Fail("close", FPath);
  }

private:
  std::string FPath;
  std::string FTemp;
  TOutput FOutput;
  int FFd = -1;
};

int OpenIn(const std::string& path, const TOptions& options) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("can't open", path);
  if (options.Sequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// What a progress line costs besides the hand-over: the text is built.
std::string ProgressLine;
void ShowProgress(const std::string& name) { ProgressLine = name + " ..."; }

void Split(const TOptions& options, TMainThread* main, const std::string& source, std::int64_t pieceSize,
           std::string folder) {
  TCopier copier(options);
  const int in = OpenIn(source, options);
  struct stat st {};
  if (::fstat(in, &st) != 0) Fail("can't stat", source);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::int64_t index = 0;
  for (std::int64_t left = st.st_size; left > 0; left -= pieceSize, ++index) {
    const std::string name = tavrin::PieceName(source, index);
    if (main) main->RunAndWait([&] { ShowProgress(name); });
    TOutFile out(folder + name, options.Output == TOutput::TmpFile ? TOutput::TmpFile : TOutput::Direct);
    copier.Copy(in, out.Fd(), std::min(left, pieceSize), source);
    out.Finish(copier);
  }
  ::close(in);
  if (options.Method == TMethod::Adaptive) {
    std::fprintf(stderr, "units: %lld kernel, %lld buffer\n", static_cast<long long>(copier.Units[0]),
                 static_cast<long long>(copier.Units[1]));
  }
}

void Join(const TOptions& options, TMainThread* main, const std::string& target, const std::vector<std::string>& pieces) {
  TCopier copier(options);
  TOutFile out(target, options.Output);
  std::int64_t written = 0;
  std::int64_t flushed = 0;
  for (const std::string& piece : pieces) {
    if (main) main->RunAndWait([&] { ShowProgress(piece); });
    const int in = OpenIn(piece, options);
    struct stat st {};
    if (::fstat(in, &st) != 0) Fail("can't stat", piece);
    copier.Copy(in, out.Fd(), st.st_size, piece);
    ::close(in);
    written += st.st_size;
    if (options.WriteBackEvery > 0 && written - flushed >= options.WriteBackEvery) {
      ::sync_file_range(out.Fd(), flushed, written - flushed, SYNC_FILE_RANGE_WRITE);
      flushed = written;
    }
  }
  out.Finish(copier);
  if (options.Method == TMethod::Adaptive) {
    std::fprintf(stderr, "units: %lld kernel, %lld buffer\n", static_cast<long long>(copier.Units[0]),
                 static_cast<long long>(copier.Units[1]));
  }
}

int Usage() {
  std::fputs(
      "usage: copy-methods [-m cfr|rw|splice|sendfile|mmap|adaptive] [-b SIZE] [-s] [-p] [-o direct|tmpfile|temp] [-w SIZE]\n"
      "                    split SOURCE PIECE_SIZE FOLDER | join TARGET PIECE...\n",
      stderr);
  return 2;
}

bool ParseSize(std::string_view text, std::int64_t& size) {
  std::int64_t factor = 1;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) factor = 1024;
  if (!text.empty() && (text.back() == 'm' || text.back() == 'M')) factor = 1024 * 1024;
  if (factor != 1) text.remove_suffix(1);
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  size *= factor;
  return error == std::errc() && rest == text.data() + text.size() && size >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string_view flag = argv[i];
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    if (flag == "-s") {
      options.Sequential = true;
    } else if (flag == "-p") {
      options.Progress = true;
    } else if (flag == "-m") {
      ++i;
      if (value == "cfr") options.Method = TMethod::Cfr;
      else if (value == "rw") options.Method = TMethod::ReadWrite;
      else if (value == "splice") options.Method = TMethod::Splice;
      else if (value == "sendfile") options.Method = TMethod::Sendfile;
      else if (value == "mmap") options.Method = TMethod::Mmap;
      else if (value == "adaptive") options.Method = TMethod::Adaptive;
      else return Usage();
    } else if (flag == "-b") {
      ++i;
      std::int64_t size = 0;
      if (!ParseSize(value, size)) return Usage();
      options.Buffer = static_cast<std::size_t>(size);
    } else if (flag == "-w") {
      ++i;
      if (!ParseSize(value, options.WriteBackEvery)) return Usage();
    } else if (flag == "-o") {
      ++i;
      if (value == "direct") options.Output = TOutput::Direct;
      else if (value == "tmpfile") options.Output = TOutput::TmpFile;
      else if (value == "temp") options.Output = TOutput::Temp;
      else return Usage();
    } else {
      return Usage();
    }
  }
  const std::vector<std::string> args(argv + i, argv + argc);
  std::function<void(TMainThread*)> work;
  std::int64_t pieceSize = 0;
  if (args.size() == 4 && args[0] == "split") {
    if (!ParseSize(args[2], pieceSize)) return Usage();
    work = [&](TMainThread* main) { Split(options, main, args[1], pieceSize, args[3]); };
  } else if (args.size() >= 3 && args[0] == "join") {
    work = [&](TMainThread* main) { Join(options, main, args[1], {args.begin() + 2, args.end()}); };
  } else {
    return Usage();
  }
  if (!options.Progress) {
    work(nullptr);
    return 0;
  }
  TMainThread main;
  bool done = false;
  std::thread worker([&] {
    work(&main);
    main.Finish(done);
  });
  main.Serve(done);
  worker.join();
  return 0;
}
