// Live OCR of an area, as the OCR area dialog reads it after every change: a
// 3 x 2 inch area of a 300 dpi A4 text page read through the program's OCR
// path with the recognition library loaded once, against the `tesseract`
// command reading the same area cut out as a file of its own. The command
// is a whole process that loads its language data every time; the dialog
// keeps the library loaded, so this is the comparison the user feels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/pagefiles/page_raster.h"

namespace {

namespace fs = std::filesystem;
using namespace vorta3;

constexpr int kDpi = 300;
const PixRect kArea{300, 450, 300 + 3 * kDpi, 450 + 2 * kDpi};

fs::path Folder() { return vd::bench::BenchFolder("vd-ocr-bench"); }

// The page (PBM) and the area cut out of it, made with ImageMagick.
bool MakeFiles() {
  std::vector<std::string> draw = {"convert", "-size", "2480x3508", "xc:white", "-font",
                                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                   "-pointsize", "30", "-fill", "black"};
  for (int line = 0; line < 40; ++line)
    draw.insert(draw.end(), {"-annotate", "+300+" + std::to_string(500 + line * 70),
                             "Invoice " + std::to_string(20417 + line * 7) + " paid on account " +
                                 std::to_string(4100 + line) + " of the quarter"});
  draw.insert(draw.end(), {"-monochrome", (Folder() / "page.pbm").string()});
  if (!vd::bench::RunProcess(draw)) return false;
  return vd::bench::RunProcess({"convert", (Folder() / "page.pbm").string(), "-crop",
                                std::to_string(kArea.right - kArea.left) + "x" +
                                    std::to_string(kArea.bottom - kArea.top) + "+" + std::to_string(kArea.left) +
                                    "+" + std::to_string(kArea.top),
                                "+repage", "-density", std::to_string(kDpi), (Folder() / "area.pbm").string()});
}

// The PBM page as a kit page: "P4\n<w> <h>\n" and rows of whole bytes, 1 black.
PIXM_PAGE LoadPage() {
  std::ifstream in(Folder() / "page.pbm", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto header = bytes.find("3508\n");
  if (bytes.rfind("P4", 0) != 0 || header == std::string::npos) return nullptr;
  pagefiles::Raster r;
  r.width = 2480;
  r.length = 3508;
  r.bits = 1;
  r.samples = 1;
  r.photometric = 0;
  r.x_resolution = r.y_resolution = PixmPackRational(kDpi, 1);
  r.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header + 5), bytes.end());
  if (r.bytes.size() != r.LineBytes() * 3508) return nullptr;
  PIXM_PAGE page = nullptr;
  return pagefiles::NewPageFromRaster(r, page) == PIX_OK ? page : nullptr;
}

void BM_LiveOcrOfAnAreaAgainstTesseract(benchmark::State& state) {
  // The program's profile and log go to the bench's own folder.
  Folder();
  vd::bench::PairedResult result;
  const std::string version = vd::bench::FirstLine({"tesseract", "--version"});
  if (MakeFiles() && VorPixmInitialize() == PIX_OK && OcrLibrary().Load(VD_TEXTLIFT_DIR)) {
    PIXM_PAGE page = LoadPage();
    std::vector<char> text(64 * 1024);
    if (page != nullptr) {
      result = vd::bench::RunPairs(
          9, [&] { return GetOCRStringFromPage(page, kArea, text.data(), text.size()) == 1; },
          [&] {
            return vd::bench::RunProcess({"tesseract", (Folder() / "area.pbm").string(), "stdout", "-l", "eng"});
          });
      VorPixmPageFree(page);
    }
    OcrLibrary().Unload();
    VorPixmDone();
  } else {
    state.SkipWithError("the page, the area or the recognition library could not be had");
  }
  for (auto _ : state) vd::bench::Report(state, "live OCR of a 3 x 2 inch area", version, result);
}

BENCHMARK(BM_LiveOcrOfAnAreaAgainstTesseract)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
