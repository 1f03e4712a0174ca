/*
 * Starts a program from an argument vector, collects both of its output streams and turns the way
 * it ended into one number. RunTool makes two pipes, lists the child's redirections as spawn
 * actions, spawns it, closes its own write ends, drains both pipes and only then reaps the child.
 * RunToolChecked wraps that and reports a failure to the running test. HaveTool starts nothing: it
 * walks PATH itself.
 */
#include "testing/tool_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vd::test {

namespace {

// Both ends of a pipe, closed when the owner goes.
class Pipe {
 public:
  // O_CLOEXEC keeps these descriptors out of the tool, which gets only the copies dup2 puts on its
  // standard streams. After a failure both ends are -1 and ok() is false.
  Pipe() {
    if (::pipe2(fds_.data(), O_CLOEXEC) != 0) fds_ = {-1, -1};
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // Resets the caller's descriptor through the reference, so the destructor does not close again
  // what RunTool closed early.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Reads both pipes until the tool closes them; reading one to its end
// before the other could leave the tool blocked on a full pipe.
void Drain(Pipe& out, Pipe& err, ToolRun& run) {
  std::array<pollfd, 2> polled{pollfd{out.read_end(), POLLIN, 0}, pollfd{err.read_end(), POLLIN, 0}};
  std::array<std::string*, 2> into{&run.out, &run.err};
  int open = (polled[0].fd >= 0) + (polled[1].fd >= 0);
  char buffer[8192];
  while (open > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      // poll skips negative descriptors and sets their revents to 0, so a finished pipe can stay
      // in the array.
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file, or an error other than an interrupted read, retires this pipe; the loop
        // ends when both are retired.
        polled[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options) {
  ToolRun run;
  if (args.empty()) {
    run.err = "no tool named";
    return run;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Pipe out, err;
  if (!out.ok() || !err.ok()) {
    run.err = "cannot make a pipe";
    return run;
  }
  SpawnActions actions;
  // Both files are made absolute here: the tool has changed folder when it
  // opens them.
  const std::string input = std::filesystem::absolute(options.stdin_file).string();
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  // Spawn actions run in the order they were added, so the folder changes before the output file
  // below is opened.
  if (!options.cwd.empty()) ::posix_spawn_file_actions_addchdir_np(actions.get(), options.cwd.c_str());
  if (options.stdout_file.empty()) {
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end(), STDOUT_FILENO);
  } else {
    const std::string file = std::filesystem::absolute(options.stdout_file).string();
    ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
  }
  ::posix_spawn_file_actions_adddup2(actions.get(), err.write_end(), STDERR_FILENO);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
  // Our write ends must go before Drain: while one is open here, its pipe never reaches end of
  // file.
  out.CloseWrite();
  err.CloseWrite();
  // posix_spawnp returns the error number instead of setting errno; exit_code keeps its initial
  // 127.
  if (spawned != 0) {
    run.err = "cannot start " + args[0] + ": " + std::strerror(spawned);
    return run;
  }
  Drain(out, err, run);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  // A plain exit 3 gives 3; death by signal 9 gives 128 + 9 = 137.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.exit_code = 128 + WTERMSIG(status);
  return run;
}

bool RunToolChecked(const std::vector<std::string>& args, const ToolOptions& options) {
  const ToolRun run = RunTool(args, options);
  if (run.ok()) return true;
  std::string command;
  for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
  ADD_FAILURE() << command << " ended with " << run.exit_code << ":\n" << run.err;
  return false;
}

bool HaveTool(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry means the current folder: in "/usr/bin::/bin" the middle one becomes
    // "./name".
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + std::string(name);
    // X_OK also holds for folders that may be entered, hence the second test.
    if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate)) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace vd::test
