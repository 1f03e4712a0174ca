// The drawing context on a vector-heavy page at 150 dpi: in this process
// alone, and as a whole process against pdftoppm drawing the same page
// from its PDF (both without antialiasing, both writing a PPM file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "platform/gdi/gdi_test_vector_page.h"

namespace vd::bench {
namespace {

void BM_GdiVectorPage150Dpi(benchmark::State& state) {
  const auto shapes = test::MakeVectorPage();
  std::vector<uint32_t> px(static_cast<size_t>(test::kPixelsW) * test::kPixelsH);
  for (auto _ : state) {
    std::fill(px.begin(), px.end(), 0xFFFFFFFF);
    const gdi::HDC dc =
        gdi::GdiCreateSurfaceDC({px.data(), test::kPixelsW, test::kPixelsH, test::kPixelsW * 4},
                                gdi::GdiScreenCaps(test::kPixelsW, test::kPixelsH));
    test::DrawVectorPage(dc, shapes);
    gdi::DeleteDC(dc);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_GdiVectorPage150Dpi)->Unit(benchmark::kMillisecond);

void BM_PairedGdiPageVsPdftoppm(benchmark::State& state) {
  char dir[] = "/tmp/vd-gdi-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string pdf = std::string(dir) + "/page.pdf";
  if (FILE* f = std::fopen(pdf.c_str(), "wb")) {
    const std::string bytes = test::VectorPagePdf(test::MakeVectorPage());
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const std::string tool = ProgramFolder() + "/tools/gdi_draw_page";
  const std::string ours = std::string(dir) + "/ours.ppm";
  const std::string peer = std::string(dir) + "/peer";
  PairedResult result;
  for (auto _ : state) {
    result = RunPairs(
        7, [&] { return RunProcess({tool, ours}); },
        [&] {
          return RunProcess({"pdftoppm", "-r", "150", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, peer});
        });
  }
  // pdftoppm tells its version on standard error; the package says it too.
  Report(state, "gdi vector page 150 dpi (process)",
         FirstLine({"dpkg-query", "-W", "-f", "pdftoppm ${Version}\n", "poppler-utils"}), result);
  for (const std::string& f : {pdf, ours, peer + ".ppm"}) std::remove(f.c_str());
  rmdir(dir);
}
BENCHMARK(BM_PairedGdiPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd::bench
