// Measuring ours against a peer honestly: both sides run alternately on the
// same input doing the same work, either both in this process or both as a
// whole process each; every pair gives one ratio (ours / peer, below 1 is
// faster), and the median and range of those ratios are reported with the
// peer's version and, for sides that run as processes, the peak resident
// memory of each. When VD_BENCH_RATIOS names a file, one line per comparison
// is appended to it, for scripts/bench.sh's table at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vd::bench {

// Seconds taken by `work`, or -1 when it reports failure.
inline double Seconds(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The largest peak resident memory (KiB) of the processes RunProcess waited
// for since it was last reset; RunPairs keeps one per side.
inline long& ChildPeakKib() {
  static thread_local long peak = 0;
  return peak;
}

// Whether RunProcess measures the peaks it adds to ChildPeakKib. A program
// started straight from this process begins with this process's own peak
// (the kernel carries the high-water mark across exec), so a large benchmark
// would show its own size for both sides: the peak is read by /usr/bin/time
// instead, which starts the program from its own small process. Only the
// uncounted runs are measured, so that the timed ones carry no extra process.
inline bool& MeasureChildPeaks() {
  static thread_local bool on = false;
  return on;
}

// Runs a program to its end (no shell; output to /dev/null unless `out`
// names a file); true when it exits 0.
inline bool RunProcess(const std::vector<std::string>& argv, const char* out = "/dev/null") {
  std::vector<std::string> run = argv;
  std::string peakFile;
  if (MeasureChildPeaks() && ::access("/usr/bin/time", X_OK) == 0) {
    char name[] = "/tmp/vd-bench-peak-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      close(fd);
      peakFile = name;
      run.insert(run.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
    }
  }
  std::vector<char*> args;
  for (const auto& a : run) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ran = rc == 0 && waitpid(pid, &status, 0) == pid;
  if (!peakFile.empty()) {
    if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
      long kib = 0;
      if (std::fscanf(f, "%ld", &kib) == 1) ChildPeakKib() = std::max(ChildPeakKib(), kib);
      std::fclose(f);
    }
    std::remove(peakFile.c_str());
  }
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder of this benchmark program, where its helper programs are
// found (in tools/ beside it).
inline std::string ProgramFolder() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  const std::string self(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
  return self.substr(0, self.rfind('/'));
}

// The first line a program prints for `argv` (its version), or "?".
inline std::string FirstLine(const std::vector<std::string>& argv) {
  char name[] = "/tmp/vd-bench-version-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "?";
  close(fd);
  std::string line = "?";
  if (RunProcess(argv, name)) {
    if (FILE* f = std::fopen(name, "r")) {
      std::array<char, 256> buf{};
      if (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
        line = buf.data();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      }
      std::fclose(f);
    }
  }
  std::remove(name);
  return line;
}

struct PairedResult {
  double ours = 0, peer = 0;  // median seconds
  double ratio = 0, lo = 0, hi = 0;
  // The largest peak resident memory of each side's processes (KiB); 0 for
  // a side that ran in this process.
  long oursPeakKib = 0, peerPeakKib = 0;
  bool ok = false;
};

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Medians of each side and the range of the ratios ours[k] / peer[k].
inline PairedResult ComparePairs(const std::vector<double>& ours, const std::vector<double>& peer) {
  if (ours.empty() || ours.size() != peer.size()) return {};
  std::vector<double> r;
  for (size_t k = 0; k < ours.size(); ++k) r.push_back(ours[k] / peer[k]);
  PairedResult out;
  out.ours = Median(ours);
  out.peer = Median(peer);
  out.ratio = Median(r);
  out.lo = *std::min_element(r.begin(), r.end());
  out.hi = *std::max_element(r.begin(), r.end());
  out.ok = true;
  return out;
}

// `pairs` runs of each, alternating which side goes first so that neither
// always meets a warm or a cold machine, after one uncounted run of each
// (inputs made on first use, caches, page cache), in which the peak memory
// of each side's processes is measured.
inline PairedResult RunPairs(int pairs, const std::function<bool()>& ours, const std::function<bool()>& peer) {
  long oursPeak = 0, peerPeak = 0;
  // One uncounted run of a side, its processes' peak memory measured and
  // kept apart from the other side's.
  const auto measured = [](const std::function<bool()>& side, long* peak) {
    ChildPeakKib() = 0;
    MeasureChildPeaks() = true;
    const bool ok = side();
    MeasureChildPeaks() = false;
    *peak = ChildPeakKib();
    return ok;
  };
  if (!measured(ours, &oursPeak) || !measured(peer, &peerPeak)) return {};
  std::vector<double> a, b;
  for (int i = 0; i < pairs; ++i) {
    double x, y;
    if (i % 2 == 0) {
      x = Seconds(ours);
      y = Seconds(peer);
    } else {
      y = Seconds(peer);
      x = Seconds(ours);
    }
    if (x < 0 || y <= 0) return {};
    a.push_back(x);
    b.push_back(y);
  }
  PairedResult out = ComparePairs(a, b);
  out.oursPeakKib = oursPeak;
  out.peerPeakKib = peerPeak;
  return out;
}

// A peak memory for the table: MiB, or "-" for a side run in this process.
inline std::string PeakText(long kib) {
  if (kib <= 0) return "-";
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.1f", static_cast<double>(kib) / 1024.0);
  return buf.data();
}

// Counters on the benchmark, the one line for the table, and the time of
// ours as the iteration time.
inline void Report(benchmark::State& state, const std::string& what, const std::string& peer,
                   const PairedResult& result) {
  if (!result.ok) {
    state.SkipWithError("a run failed");
    return;
  }
  state.SetIterationTime(result.ours);
  state.counters["ours_ms"] = result.ours * 1e3;
  state.counters["peer_ms"] = result.peer * 1e3;
  state.counters["ratio"] = result.ratio;
  state.counters["ratio_lo"] = result.lo;
  state.counters["ratio_hi"] = result.hi;
  if (result.oursPeakKib > 0) state.counters["ours_peak_MiB"] = static_cast<double>(result.oursPeakKib) / 1024.0;
  if (result.peerPeakKib > 0) state.counters["peer_peak_MiB"] = static_cast<double>(result.peerPeakKib) / 1024.0;
  state.SetLabel("vs " + peer);
  if (const char* file = std::getenv("VD_BENCH_RATIOS")) {
    if (FILE* f = std::fopen(file, "a")) {
      std::fprintf(f, "%-44s %6.3f  %6.3f-%-6.3f %10.2f %10.2f %8s %8s  %s\n", what.c_str(), result.ratio, result.lo,
                   result.hi, result.ours * 1e3, result.peer * 1e3, PeakText(result.oursPeakKib).c_str(),
                   PeakText(result.peerPeakKib).c_str(), peer.c_str());
      std::fclose(f);
    }
  }
}

}  // namespace vd::bench
