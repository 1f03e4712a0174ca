// The peak resident memory of each side of paired whole-process runs, so
// that a ratio of times is read beside what each side held to get it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"

namespace vd::bench {

struct PeakPair {
  long oursKiB = 0, peerKiB = 0;  // the largest of each side's runs
};

// A run of argv (output to /dev/null) that keeps the largest peak resident
// memory it has seen in *peakKiB.
inline std::function<bool()> RunKeepingPeak(std::vector<std::string> argv, long* peakKiB) {
  return [argv = std::move(argv), peakKiB] {
    long peak = 0;
    const bool ok = RunProcess(argv, "/dev/null", &peak);
    *peakKiB = std::max(*peakKiB, peak);
    return ok;
  };
}

// The pair's peaks as counters and as the text put after a comparison's name.
inline std::string ReportPeaks(benchmark::State& state, const PeakPair& peaks) {
  state.counters["ours_peak_MiB"] = static_cast<double>(peaks.oursKiB) / 1024;
  state.counters["peer_peak_MiB"] = static_cast<double>(peaks.peerKiB) / 1024;
  char text[96];
  std::snprintf(text, sizeof text, " [peak RSS %.1f / %.1f MiB]", static_cast<double>(peaks.oursKiB) / 1024,
                static_cast<double>(peaks.peerKiB) / 1024);
  return text;
}

}  // namespace vd::bench
