// Text drawing at 150 dpi as a whole process (open, draw on the platform's
// drawing context, write a PPM) against pdftoppm drawing the same page
// without antialiasing: a letter page of 60 lines in three standard fonts
// with kerning, spacing and scaling, and a page of 60 lines of Japanese in
// a Type 0 font through UniJIS-UCS2-H.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  const fs::path dir = fs::temp_directory_path() / "folvex_render_text_bench";
  fs::create_directories(dir);
  return dir;
}

std::string Page(const std::string& content, const std::vector<std::string>& fonts) {
  std::string table;
  for (size_t i = 0; i < fonts.size(); ++i) table += "/F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + table +
          ">> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), fonts.begin(), fonts.end());
  return vd::test::MakePdfFile(objects);
}

const fs::path& LatinFile() {
  static const fs::path file = [] {
    std::string content = "BT 12 TL 36 760 Td\n";
    const char* fonts[] = {"/F1 10 Tf", "/F2 10 Tf", "/F3 9 Tf"};
    for (int line = 0; line < 60; ++line) {
      content += std::string(fonts[line % 3]) + (line % 7 == 0 ? " 110 Tz 0.5 Tc" : " 100 Tz 0 Tc") +
                 " [(The quick brown fox jumps over the lazy dog, line ) -60 (" + std::to_string(line) +
                 ") 120 ( with kerning and \\(escapes\\) in it.)] TJ T*\n";
    }
    content += "ET";
    const auto std14 = [](const char* name) {
      return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " /Encoding /WinAnsiEncoding >>";
    };
    const fs::path f = Dir() / "latin.pdf";
    std::ofstream(f, std::ios::binary) << Page(content, {std14("Helvetica"), std14("Times-Roman"), std14("Courier")});
    return f;
  }();
  return file;
}

const fs::path& JapaneseFile() {
  static const fs::path file = [] {
    std::string content = "BT /F1 9 Tf 12 TL 36 760 Td\n";
    for (int line = 0; line < 60; ++line) {
      content += "<65e5672c8a9e306e65875b5730923044304f3064304b4e26307930663044307e3059> Tj T*\n";
    }
    content += "ET";
    const fs::path f = Dir() / "japanese.pdf";
    std::ofstream(f, std::ios::binary) << Page(
        content, {"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
                  "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>] >>"});
    return f;
  }();
  return file;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

void Paired(benchmark::State& state, const fs::path& file, const std::string& what) {
  const std::string ours = (Dir() / "ours.ppm").string(), peer = (Dir() / "peer").string();
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        5, [&] { return vd::bench::RunProcess({Tool(), "-r", "150", file.string(), ours}); },
        [&] {
          return vd::bench::RunProcess(
              {"pdftoppm", "-r", "150", "-aa", "no", "-aaVector", "no", "-singlefile", file.string(), peer});
        });
    vd::bench::Report(state, what, "pdftoppm -r 150 -aa no -aaVector no", result);
  }
}

void BM_LatinTextPageVsPdftoppm(benchmark::State& state) {
  Paired(state, LatinFile(), "text: 60 lines of standard-14 text 150 dpi (process)");
}
BENCHMARK(BM_LatinTextPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JapaneseTextPageVsPdftoppm(benchmark::State& state) {
  Paired(state, JapaneseFile(), "text: 60 lines of Japanese (UniJIS-UCS2-H) 150 dpi (process)");
}
BENCHMARK(BM_JapaneseTextPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
