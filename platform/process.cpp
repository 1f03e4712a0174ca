/*
 * Finds an executable file and runs it with posix_spawn, waiting until it ends. RunProgram
 * resolves the first argument with FindProgram, prepares the child's standard input and, when
 * asked, a pipe for its output, then reads that pipe to its end before WaitFor collects the exit
 * status. That order matters: waiting first could hang both sides once the pipe is full. Failures
 * are returned in startError.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/limits.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace vd::platform {

namespace {

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Owner of the spawn attribute blocks, destroyed on every path.
struct SpawnActions {
  posix_spawn_file_actions_t actions{};
  // A failed init leaves nothing to destroy, so this flag also guards the destructor.
  bool ready = posix_spawn_file_actions_init(&actions) == 0;
  ~SpawnActions() {
    if (ready) posix_spawn_file_actions_destroy(&actions);
  }
};

int WaitFor(pid_t pid, int* status) {
  while (::waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // A name with a slash skips PATH and is made absolute against the current folder.
  if (name.find('/') != std::string::npos) {
    std::filesystem::path path = std::filesystem::absolute(name);
    if (IsExecutableFile(path)) return path;
    return std::nullopt;
  }
  const char* pathVariable = std::getenv("PATH");
  std::string_view folders = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = folders.find(':');
    // With no colon left, the count is npos and the whole rest is the last entry.
    std::string_view folder = folders.substr(0, colon);
    // An empty or relative entry would mean the current folder: a program
    // planted there must never be started in place of the real one.
    if (!folder.empty() && folder.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, bool keepOutput) {
  ProgramResult result;
  if (argv.empty()) {
    result.startError = EINVAL;
    return result;
  }
  std::optional<std::filesystem::path> program = FindProgram(argv.front());
  if (!program) {
    result.startError = ENOENT;
    return result;
  }

  SpawnActions spawn;
  if (!spawn.ready) {
    result.startError = ENOMEM;
    return result;
  }
  int pipeEnds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 places on
  // standard output stays open there.
  if (keepOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    result.startError = errno;
    return result;
  }
  UniqueFd readEnd(pipeEnds[0]);
  UniqueFd writeEnd(pipeEnds[1]);
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (keepOutput) posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.Get(), STDOUT_FILENO);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // The argument vector must end with a null pointer. The others point into the strings of argv,
  // which outlive the call.
  args.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (int error = ::posix_spawn(&pid, program->c_str(), &spawn.actions, nullptr, args.data(), environ)) {
    result.startError = error;
    return result;
  }
  // While this process holds a write end, the read loop would never see the end of the output.
  writeEnd.Reset();

  if (keepOutput) {
    char buffer[4096];
    while (true) {
      ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // With 100 bytes of room and 4096 read, 100 are kept; from then on room is 0 and the loop
      // only drains the pipe.
      size_t room = kMaxProgramOutputBytes - result.output.size();
      result.output.append(buffer, std::min<size_t>(room, static_cast<size_t>(n)));
      // Reading on past the cap keeps a chatty program from blocking on a full pipe.
    }
  }
  int status = 0;
  if (int error = WaitFor(pid, &status)) {
    result.startError = error;
    return result;
  }
  // A program ended by a signal has no exit code, so the preset -1 stays.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace vd::platform
