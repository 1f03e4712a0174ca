// CreateThumbs of a 100-page file, as a whole process, against
// `pdftoppm -scale-to 132` drawing the same pages at the same size.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder() { return vd::bench::BenchFolder("vd-thumbs-bench"); }

// Letter pages of filled and stroked shapes, one content stream shared.
std::string PagesFile(int pages) {
  std::string content;
  for (int i = 0; i < 40; ++i) {
    const int x = 30 + (i % 8) * 70, y = 40 + (i / 8) * 140;
    content += std::to_string(i % 3 == 0) + " " + std::to_string(i % 3 == 1) + " " + std::to_string(i % 3 == 2) +
               " rg " + std::to_string(x) + " " + std::to_string(y) + " 60 120 re f 0 G 2 w " + std::to_string(x) +
               " " + std::to_string(y) + " m " + std::to_string(x + 60) + " " + std::to_string(y + 120) + " l S\n";
  }
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      vd::test::PdfStream("", content)};
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(i + 4) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  const fs::path path = Folder() / "pages.pdf";
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects);
  return path.string();
}

void BM_CreateThumbsVsPdftoppm(benchmark::State& state) {
  const std::string pdf = PagesFile(100);
  const std::string tool = std::string(VD_BENCH_BIN) + "/thumbs_tool";
  const std::string out = (Folder() / "ppm").string();
  const std::string version = vd::bench::FirstLine({"pdftoppm", "-v"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        5, [&] { return vd::bench::RunProcess({tool, pdf}); },
        [&] { return vd::bench::RunProcess({"pdftoppm", "-scale-to", "132", pdf, out}); });
    vd::bench::Report(state, "Folvex CreateThumbs (100 Letter pages) vs pdftoppm -scale-to 132", version, result);
  }
}
BENCHMARK(BM_CreateThumbsVsPdftoppm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
