// Vorta3 as a user starts it: the time from starting the program (asked for
// SANE's test scanner, with every SANE backend of the machine listed, as
// scripts/run.sh starts it) until its window is up, and the time a second
// start that hands a scanner name to the running copy takes. The running
// copy answers a second start from its event loop, so the answer comes once
// the window is shown; a copy that freezes while it lists scanners answers
// late. Runs off-screen in a home of its own.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A home for the program: runtime folder (lock, socket), profile, data; and
// no SANE_CONFIG_DIR, so that the program lists the machine's backends.
struct Home {
  Home() {
    root = fs::temp_directory_path() / ("vd-first-window-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* sub : {"run", "config", "data"}) {
      fs::create_directories(root / sub);
      fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
    }
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("VORTADESK_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("SANE_CONFIG_DIR");
  }
  ~Home() { fs::remove_all(root); }
  fs::path Socket() const { return root / "run" / "vortadesk" / "vortadesk-3.0.sock"; }
  fs::path root;
};

pid_t Start(const std::vector<std::string>& args) {
  std::vector<std::string> all{VD_VORTA3_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// Runs a second copy to its end; its exit code (0: handed over).
int RunToEnd(const std::vector<std::string>& args) {
  const pid_t pid = Start(args);
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitFor(const fs::path& path) {
  for (int i = 0; i < 2000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return fs::exists(path);
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

class Running {
 public:
  explicit Running(const std::vector<std::string>& args) : pid_(Start(args)) {}
  ~Running() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_;
};

// Start to first window: a second start (nothing to hand over) is answered
// once the first copy's event loop runs with its window shown.
void BM_TimeToFirstWindow(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    fs::remove(home.Socket());
    const auto start = Clock::now();
    Running first({"/ISISDriverName:sane:test:0"});
    if (!first.ok() || !WaitFor(home.Socket()) || RunToEnd({}) != 0) {
      state.SkipWithError("the program did not start or did not answer");
      return;
    }
    state.SetIterationTime(Seconds(start));
  }
}
BENCHMARK(BM_TimeToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A scanner name handed to the running copy: answered once the copy took it.
void BM_HandOffOfAScannerName(benchmark::State& state) {
  Home home;
  fs::remove(home.Socket());
  Running first({"/ISISDriverName:sane:test:0"});
  if (!first.ok() || !WaitFor(home.Socket()) || RunToEnd({}) != 0) {
    state.SkipWithError("the program did not start or did not answer");
    return;
  }
  int turn = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string device = (turn++ % 2) ? "sane:test:0" : "sane:test:1";
    if (RunToEnd({"/ISISDriverName:" + device}) != 0) {
      state.SkipWithError("the hand-off failed");
      return;
    }
    state.SetIterationTime(Seconds(start));
  }
}
BENCHMARK(BM_HandOffOfAScannerName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
