// Page readers, appender and OCR against their peers, process for process on
// inputs made here: a Pagelift page against pdftoppm rendering it grey at
// 300 dpi, addleaf against qpdf appending the same page, Textlift's text of
// a text page against the tesseract program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/page_images.h"

namespace {

namespace pe = vd::pageengine;

// A folder of the run's own for inputs and outputs.
struct Folder {
  std::string dir;
  Folder() {
    char name[] = "/tmp/vd-pdfread-bench-XXXXXX";
    dir = mkdtemp(name) ? name : "/tmp";
  }
  std::string Path(const std::string& file) const { return dir + "/" + file; }
};
const Folder& Dir() {
  static Folder folder;
  return folder;
}

// Text-like pages: rows of short dark strokes on white with some noise
// (bilevel 1 black; grey 0 black), so the coders have real work.
std::vector<std::uint8_t> TextLikePage(std::uint32_t w, std::uint32_t h, int kind) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> grey(std::size_t{w} * h, 235);
  for (std::uint32_t line = 120; line + 40 < h; line += 70) {
    for (std::uint32_t x = 150; x + 30 < w - 150;) {
      const std::uint32_t word = 40 + random() % 200;
      for (std::uint32_t y = line; y < line + 32; ++y) {
        for (std::uint32_t dx = 0; dx < word && x + dx < w; ++dx) {
          if ((dx / 3 + y) % 5 < 3) grey[std::size_t{y} * w + x + dx] = static_cast<std::uint8_t>(20 + random() % 40);
        }
      }
      x += word + 25;
    }
  }
  for (auto& g : grey) g = static_cast<std::uint8_t>(std::clamp<int>(g + static_cast<int>(random() % 21) - 10, 0, 255));
  if (kind == 2) return grey;
  const std::size_t row = (w + 7) / 8;
  std::vector<std::uint8_t> bits(row * h, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if (grey[std::size_t{y} * w + x] < 128) bits[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return bits;
}

std::string Tool() { return std::string(VD_BENCH_BIN) + "/pdfread_bench_tool"; }

// An engine file of `pages` grey A4 pages at 300 dpi (text-like shapes).
std::string EngineFile(const std::string& name, int pages, int kind) {
  const std::string path = Dir().Path(name);
  const std::uint32_t w = 2480, h = 3508;
  const auto pixels = TextLikePage(w, h, kind);
  pe::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));
  engine.Open(path);
  for (int i = 0; i < pages; ++i) {
    pe::QefcPageRecord record{pixels.data(), static_cast<std::int32_t>(pe::LineBytesFor(kind, w)),
                              static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 300, kind, pixels.size()};
    engine.AddPage(record);
  }
  engine.Close();
  return path;
}

void BM_PageliftVsPdftoppm(benchmark::State& state) {
  const std::string pdf = EngineFile("grey.pdf", 1, 2);
  const std::string version = vd::bench::FirstLine({"pdftoppm", "-v"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        5, [&] { return vd::bench::RunProcess({Tool(), "pagelift", pdf, "1", Dir().Path("ours.pgm")}); },
        [&] { return vd::bench::RunProcess({"pdftoppm", "-r", "300", "-gray", pdf, Dir().Path("peer")}); });
    vd::bench::Report(state, "Pagelift grey A4 page vs pdftoppm -gray", "pdftoppm " + version, result);
  }
}
BENCHMARK(BM_PageliftVsPdftoppm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AddleafVsQpdf(benchmark::State& state) {
  const std::string target = EngineFile("target.pdf", 20, 1);
  const std::string source = EngineFile("source.pdf", 1, 1);
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        5, [&] { return vd::bench::RunProcess({Tool(), "addleaf", target, source, Dir().Path("ours.pdf")}); },
        [&] {
          return vd::bench::RunProcess({"qpdf", target, "--pages", target, source, "--", Dir().Path("peer.pdf")});
        });
    vd::bench::Report(state, "addleaf page onto 20 pages vs qpdf --pages", version, result);
  }
}
BENCHMARK(BM_AddleafVsQpdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TextliftVsTesseract(benchmark::State& state) {
  // A text page drawn by ImageMagick in Liberation Sans, made bilevel.
  const std::string image = Dir().Path("text.pbm");
  vd::bench::RunProcess({"convert", "-size", "2000x700", "xc:white", "-font", "Liberation-Sans", "-pointsize", "64",
                         "-fill", "black", "-annotate", "+60+150", "Invoice 20417 paid on delivery", "-annotate",
                         "+60+350", "Scanning office Nord, desk 3", "-annotate", "+60+550", "Total due 1,250.00 EUR",
                         "-threshold", "50%", image});
  const std::string version = vd::bench::FirstLine({"tesseract", "--version"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        3, [&] { return vd::bench::RunProcess({Tool(), "textlift", image}); },
        [&] { return vd::bench::RunProcess({"tesseract", image, "stdout", "-l", "eng", "--dpi", "300"}); });
    vd::bench::Report(state, "Textlift Image2Text vs tesseract program", version, result);
  }
}
BENCHMARK(BM_TextliftVsTesseract)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
