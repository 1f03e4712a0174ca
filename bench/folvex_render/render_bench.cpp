// The content interpreter on a vector-heavy page (paths, curves, dashes,
// colours, rectangle runs, text operators, q/Q), drawn into a back end that
// draws nothing: operators a second in this process, and the whole run of
// interpret_page against pdftoppm drawing the same page at 150 dpi without
// antialiasing (paired). The peer rasterises; ours only interprets, so the
// ratio bounds what interpretation costs of a whole drawing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/common/paired_runs.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

constexpr int kItems = 20000;
constexpr int kOperatorsPerItem = 25;

// The lambda runs on the first call alone, so both benchmarks share one page, built once a
// process.
const fs::path &File() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / "folvex_render_bench";
    fs::create_directories(dir);
    std::mt19937 rng(7);
    // Makes a number as text from two draws: r(600) runs from 0.0 to 599.99. The part after the
    // point is not padded, so a second draw of 5 gives .5, not .05.
    const auto r = [&rng](int n) {
      return std::to_string(rng() % n) + "." + std::to_string(rng() % 100);
    };
    std::string content;
    for (int i = 0; i < kItems; ++i) {
      // q and Q enclose each item, so its width, colours, dash and font do not reach the next. S
      // ends the curve before re starts, so f fills the rectangle alone. The text object shows no
      // string. For i = 27 the fill colour is 0.7 0.2 0.7.
      content += "q " + r(3) + " w 0." + std::to_string(i % 10) +
                 " 0.2 0.7 rg 0 0 1 RG [" + r(4) + " 2] 0 d " + r(600) + " " +
                 r(780) + " m " + r(600) + " " + r(780) + " l " + r(600) + " " +
                 r(780) + " " + r(600) + " " + r(780) + " " + r(600) + " " +
                 r(780) + " c S " + r(600) + " " + r(780) +
                 " 40 0.12 re f BT /F1 9 Tf " + r(500) + " " + r(700) +
                 " Td ET Q\n";
    }
    testing::TestPageSpec spec;
    spec.contents = {content};
    spec.mediaBox = "[0 0 612 792]";
    const fs::path file = dir / "vectors.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(file, std::ios::binary) << testing::BuildTestPagePdf(spec);
    return file;
  }();
  return path;
}

void BM_InterpretIntoNullBackEnd(benchmark::State &state) {
  testing::OpenedTestPage page(
      (File().parent_path() / "vectors-open.pdf").string(), [] {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }());
  if (!page.ok()) {
    state.SkipWithError("the page did not open");
    return;
  }
  // Both halves of the back end hold this one log, so clearing its flag once, ahead of the timed
  // loop, applies to the two of them.
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  testing::RecordingDc dc(log);
  testing::RecordingPaint paint(log);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PdfRenderPage(page.page(), page.content(), &dc,
                                           &paint, 150, 0, nullptr));
  }
  state.counters["operators/s"] = benchmark::Counter(
      static_cast<double>(kItems) * kOperatorsPerItem * state.iterations(),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpretIntoNullBackEnd)->Unit(benchmark::kMillisecond);

std::string ToolPath(const char *name) {
  // The link names the running binary, so the tool is looked up in tools/ beside it, whatever the
  // working directory. read_symlink throws where /proc is absent.
  return fs::read_symlink("/proc/self/exe").parent_path().string() + "/tools/" +
         name;
}

void BM_InterpretPageVsPdftoppm(benchmark::State &state) {
  const std::string file = File().string();
  const std::string out = (File().parent_path() / "peer").string();
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        7,
        [&] {
          return vd::bench::RunProcess({ToolPath("interpret_page"), file});
        },
        [&] {
          return vd::bench::RunProcess({"pdftoppm", "-r", "150", "-aa", "no",
                                        "-aaVector", "no", "-f", "1", "-l", "1",
                                        "-png", file, out});
        });
    vd::bench::Report(state, "render: interpret vector page, null back end",
                      "pdftoppm -r 150 -aa no -aaVector no", result);
  }
}
// One iteration is enough because RunPairs is asked for seven pairs itself; manual time replaces
// the loop's own clock.
BENCHMARK(BM_InterpretPageVsPdftoppm)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
