#include "support/Mount.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tavrin::test {

namespace {

// Runs a program (searched in PATH) and waits for it. Returns its exit code
// (-1 when it could not run) and puts what it printed in `output`.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr) {
  // The output goes to a memory file, not a pipe: a program that leaves a
  // daemon behind (a FUSE file system) would keep a pipe open for ever.
  const int out = ::memfd_create("output", MFD_CLOEXEC);
  if (out < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (output != nullptr) {
    output->clear();
    char block[4096];
    ssize_t got = 0;
    for (off_t at = 0; (got = ::pread(out, block, sizeof block, at)) > 0; at += got) output->append(block, static_cast<std::size_t>(got));
    if (spawned != 0) *output = args[0] + ": can't be run";
  }
  ::close(out);
  if (spawned != 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CanMount(std::string& why) {
  if (::geteuid() != 0) {
    why = "mounting a file system needs root";
    return false;
  }
  return true;
}

// Runs a mount command; on failure `why` gets the command's own words.
bool Mounted(const std::vector<std::string>& command, std::string& why) {
  std::string output;
  if (RunProgram(command, &output) == 0) return true;
  why = command[0] + " failed: " + output;
  return false;
}

bool KernelKnows(const std::string& type) {
  std::ifstream known("/proc/filesystems");
  std::string line;
  while (std::getline(known, line)) {
    if (line.size() > type.size() && line.compare(line.size() - type.size(), type.size(), type) == 0 &&
        line[line.size() - type.size() - 1] == '\t') {
      return true;
    }
  }
  return false;
}

// The process of a daemon started as `program ... image ...` (a FUSE file
// system); 0 when there is none.
int DaemonOf(const std::string& program, const std::string& image) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return 0;
  int found = 0;
  while (const dirent* entry = ::readdir(processes)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream file("/proc/" + std::string(entry->d_name) + "/cmdline");
    std::vector<std::string> args;
    for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
    if (args.empty() || args[0].size() < program.size() ||
        args[0].compare(args[0].size() - program.size(), program.size(), program) != 0) {
      continue;
    }
    for (const std::string& arg : args) {
      if (arg == image) found = pid;
    }
  }
  ::closedir(processes);
  return found;
}

}  // namespace

std::unique_ptr<TMount> TMount::Tmpfs(const std::string& folder, const std::string& size, std::string& why) {
  if (!CanMount(why)) return nullptr;
  ::mkdir(folder.c_str(), 0755);
  if (!Mounted({"mount", "-t", "tmpfs", "-o", "size=" + size + ",mode=0777", "tmpfs", folder}, why)) return nullptr;
  return std::unique_ptr<TMount>(new TMount(folder, "tmpfs"));
}

std::unique_ptr<TMount> TMount::NewImage(const std::string& image, const std::string& type, int megabytes,
                                         const std::string& folder, const std::string& options, std::string& why) {
  if (!CanMount(why)) return nullptr;
  const std::string maker = "mkfs." + type;
  if (RunProgram({"truncate", "-s", std::to_string(megabytes) + "M", image}) != 0 ||
      !Mounted(type == "vfat" ? std::vector<std::string>{maker, image} : std::vector<std::string>{maker, "-q", image},
               why)) {
    return nullptr;
  }
  if (type == "vfat" && !KernelKnows("vfat")) return Again(image, type, folder, why);
  return Image(image, folder, options, why);
}

std::unique_ptr<TMount> TMount::Again(const std::string& image, const std::string& type, const std::string& folder,
                                      std::string& why) {
  if (!CanMount(why)) return nullptr;
  ::mkdir(folder.c_str(), 0755);
  if (type == "vfat" && !KernelKnows("vfat")) {
    // No FAT driver in this kernel: the FUSE one, which also refuses O_TMPFILE.
    if (!Mounted({"fusefat", "-o", "rw+", image, folder}, why)) return nullptr;
    std::unique_ptr<TMount> mount(new TMount(folder, "fuse.fusefat"));
    mount->FDaemon = DaemonOf("fusefat", image);
    return mount;
  }
  return Image(image, folder, "", why);
}

std::unique_ptr<TMount> TMount::Image(const std::string& image, const std::string& folder, const std::string& options,
                                      std::string& why) {
  if (!CanMount(why)) return nullptr;
  ::mkdir(folder.c_str(), 0755);
  std::string output;
  // "loop": mount finds a free loop device and frees it again at umount.
  if (!Mounted({"mount", "-o", options.empty() ? "loop" : "loop," + options, image, folder}, why)) return nullptr;
  RunProgram({"findmnt", "-n", "-o", "FSTYPE", folder}, &output);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return std::unique_ptr<TMount>(new TMount(folder, output));
}

bool TMount::Remount(const std::string& options) {
  return RunProgram({"mount", "-o", "remount," + options, FFolder}) == 0;
}

bool TMount::Unmount() {
  if (!FMounted) return true;
  if (RunProgram({"umount", FFolder}) != 0) return false;
  FMounted = false;
  if (FDaemon <= 0) return true;
  // Its end, as an event: a descriptor of the process that polls readable
  // when it has ended.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, FDaemon, 0));
  if (process < 0) return errno == ESRCH;  // gone already
  pollfd ended{process, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&ended, 1, 60000);
  } while (ready < 0 && errno == EINTR);
  ::close(process);
  return ready == 1;
}

TMount::~TMount() {
  // A file still open in it (a failed test) must not keep it mounted.
  if (FMounted && RunProgram({"umount", FFolder}) != 0) RunProgram({"umount", "-l", FFolder});
}

}  // namespace tavrin::test
