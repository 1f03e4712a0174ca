// Beamer slides at 150 dpi as a whole process (open, draw on the platform's
// drawing context, write PPMs) against pdftoppm drawing the same pages
// without antialiasing: the whole conference talk of the beamer examples
// (pgf names a soft mask with a group form from every graphics state of
// every slide), and single slides of it, where a viewer waits on the first
// page. The talk comes with the TeX Live documentation; without it the
// benchmarks report an error.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 9;

const fs::path kTalk = "/usr/share/doc/texlive-doc/latex/beamer/beamerexample-conference-talk.pdf";

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

// page 0: every page.
void Paired(benchmark::State& state, int page, const std::string& what) {
  if (!fs::exists(kTalk)) {
    state.SkipWithError("the beamer examples are not installed");
    return;
  }
  const fs::path dir = vd::bench::BenchFolder("folvex_render_beamer_bench");
  const std::string ours = (dir / "ours").string(), peer = (dir / "peer").string();
  const std::string pageArg = page == 0 ? "all" : std::to_string(page);
  std::vector<std::string> pdftoppm = {"pdftoppm", "-r", "150", "-aa", "no", "-aaVector", "no"};
  if (page != 0) pdftoppm.insert(pdftoppm.end(), {"-f", pageArg, "-l", pageArg});
  pdftoppm.insert(pdftoppm.end(), {kTalk.string(), peer});
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        kPairs, [&] { return vd::bench::RunProcess({Tool(), "-r", "150", "-p", pageArg, kTalk.string(), ours}); },
        [&] { return vd::bench::RunProcess(pdftoppm); });
    vd::bench::Report(state, what, "pdftoppm -r 150 -aa no -aaVector no", result);
  }
}

void BM_BeamerTalkVsPdftoppm(benchmark::State& state) {
  Paired(state, 0, "render: beamer talk, 31 slides 150 dpi (process)");
}
BENCHMARK(BM_BeamerTalkVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Slides 1 (title), 5 and 20 (shaded blocks and fading), each as a run of
// its own: open, read the slide's resources, draw it.
void BM_BeamerSlideVsPdftoppm(benchmark::State& state) {
  const int page = static_cast<int>(state.range(0));
  Paired(state, page, "render: beamer slide " + std::to_string(page) + " 150 dpi (process)");
}
BENCHMARK(BM_BeamerSlideVsPdftoppm)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
