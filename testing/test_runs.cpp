#include "testing/test_runs.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace vd::test {

namespace {

namespace fs = std::filesystem;

std::optional<long> PidOf(std::string_view text) {
  long pid = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (ec != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
  return pid;
}

constexpr const char* kCaseFile = ".case";

std::string CaseOf(const fs::path& run) {
  std::ifstream in(run / kCaseFile);
  std::string name;
  std::getline(in, name);
  return name;
}

// Every entry of `dir` named by the id of a process that is gone; with
// `case_name`, only the runs of that case.
void RemoveDeadEntries(const fs::path& dir, const std::string* case_name = nullptr) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const auto pid = PidOf(entry.path().filename().string());
    if (!pid || ProcessAlive(*pid)) continue;
    if (case_name != nullptr && CaseOf(entry.path()) != *case_name) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

TestRun::TestRun(fs::path home, std::string case_name) {
  const std::string pid = std::to_string(::getpid());
  const fs::path runs = home / "runs";
  const fs::path runtimes = home / "rt";
  RemoveDeadEntries(runs, &case_name);
  RemoveDeadEntries(runtimes);
  RemoveDeadEntries(home / "run");  // ProgramHome's links, one per process
  folder_ = runs / pid;
  runtime_ = runtimes / pid;
  // A process id used again by a run that died keeps nothing of that run.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  fs::remove_all(runtime_, ignored);
  fs::create_directories(folder_);
  fs::create_directories(runtime_);
  std::ofstream(folder_ / kCaseFile) << case_name << "\n";
}

void TestRun::Finish(bool passed) {
  if (!passed) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  fs::remove_all(runtime_, ignored);
}

}  // namespace vd::test
