// CreateThumbs of 100 real text pages (a pdfTeX manual, or groff's pages
// where none is installed), as a whole process, against
// `pdftoppm -scale-to 132` drawing the same pages at the same size.
#include <string>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "bench/common/text_documents.h"

namespace {

constexpr int kPairs = 9;

void BM_CreateThumbsVsPdftoppm(benchmark::State& state) {
  const auto folder = vd::bench::BenchFolder("vd-thumbs-bench");
  const std::string pdf = vd::bench::TextPagesFile(folder, 100);
  if (pdf.empty()) {
    state.SkipWithError("no text pages: neither a pdfTeX manual with qpdf nor groff with ps2pdf is installed");
    return;
  }
  const std::string tool = std::string(VD_BENCH_BIN) + "/thumbs_tool";
  const std::string out = (folder / "ppm").string();
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        kPairs, [&] { return vd::bench::RunProcess({tool, pdf}); },
        [&] { return vd::bench::RunProcess({"pdftoppm", "-scale-to", "132", pdf, out}); });
    vd::bench::Report(state, "Folvex CreateThumbs (100 text pages)", "pdftoppm -scale-to 132", result);
  }
}
BENCHMARK(BM_CreateThumbsVsPdftoppm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
