// Pages a second over a mixed 20-page file at 150 dpi as a whole process
// (open, draw every page on the platform's drawing context, write each as
// a PPM) against pdftoppm drawing the same file without antialiasing. The
// pages take turns: a scanned page (a letter-size grey image), a page of
// standard-font text, vector art (filled, stroked and dashed curves), a
// page of forms (one form XObject placed 24 times, scaled and turned), and
// a page of all four at once.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 20;

fs::path Dir() {
  const fs::path dir = fs::temp_directory_path() / "folvex_render_mixed_bench";
  fs::create_directories(dir);
  return dir;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 6) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// A scanned page's look: 1275 x 1650 grey pixels (150 dpi letter) of
// paper with lines of dark "print" and noise.
std::string ScanImage() {
  constexpr int w = 1275, h = 1650;
  std::mt19937 rng(3);
  std::string pixels(static_cast<size_t>(w) * h, '\0');
  for (int y = 0; y < h; ++y) {
    const bool printRow = (y / 12) % 3 != 2 && y > 100 && y < h - 100;
    for (int x = 0; x < w; ++x) {
      int v = 235 + static_cast<int>(rng() % 16);
      if (printRow && x > 90 && x < w - 90 && (x / 7 + y / 12) % 5 != 0 && rng() % 3 == 0) v = 20 + rng() % 40;
      pixels[static_cast<size_t>(y) * w + x] = static_cast<char>(v);
    }
  }
  return vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 1275 /Height 1650 /ColorSpace /DeviceGray"
                             " /BitsPerComponent 8 /Filter /FlateDecode",
                             Deflate(pixels));
}

std::string TextContent() {
  std::string content = "BT 12 TL 36 760 Td\n";
  const char* fonts[] = {"/F1 10 Tf", "/F2 10 Tf", "/F3 9 Tf"};
  for (int line = 0; line < 60; ++line) {
    content += std::string(fonts[line % 3]) + " [(Mixed pages: the quick brown fox jumps over the lazy dog, line ) -60 (" +
               std::to_string(line) + ") 120 ( of sixty.)] TJ T*\n";
  }
  return content + "ET\n";
}

std::string VectorContent(unsigned seed) {
  std::mt19937 rng(seed);
  const auto r = [&rng](int n) { return std::to_string(rng() % n); };
  std::string content;
  for (int i = 0; i < 400; ++i) {
    content += "q " + r(4) + " w 0." + r(10) + " 0.4 0." + r(10) + " rg 0 0 0.6 RG ";
    if (i % 3 == 0) content += "[" + r(6) + " 3] 0 d ";
    content += r(600) + " " + r(780) + " m " + r(600) + " " + r(780) + " " + r(600) + " " + r(780) + " " + r(600) +
               " " + r(780) + " c " + r(600) + " " + r(780) + " l " + (i % 2 ? "h B" : "S") + " Q\n";
  }
  return content;
}

std::string FormsContent() {
  std::string content;
  for (int i = 0; i < 24; ++i) {
    const double turn = 0.3 * i, c = std::cos(turn), s = std::sin(turn);
    content += "q " + std::to_string(0.8 * c) + " " + std::to_string(0.8 * s) + " " + std::to_string(-0.8 * s) + " " +
               std::to_string(0.8 * c) + " " + std::to_string(60 + (i % 4) * 140) + " " +
               std::to_string(60 + (i / 4) * 120) + " cm /Fm1 Do Q\n";
  }
  return content;
}

const fs::path& MixedFile() {
  static const fs::path file = [] {
    // 1 catalog, 2 pages, 3 scan image, 4 form, 5-7 fonts, then per page
    // its page object and its content stream.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", ScanImage(),
                                        vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 120 90]"
                                                            " /Resources << /Font << /F1 5 0 R >> >>",
                                                            "0.9 0.5 0.1 rg 0 0 120 90 re f 0 0 0.5 RG 3 w 10 10 m "
                                                            "110 80 l S BT /F1 14 Tf 12 40 Td (Form) Tj ET")};
    for (const char* name : {"Helvetica", "Times-Roman", "Courier"}) {
      objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name +
                        " /Encoding /WinAnsiEncoding >>");
    }
    const std::string resources =
        "<< /XObject << /Im1 3 0 R /Fm1 4 0 R >> /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>";
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
      std::string content;
      switch (i % 5) {
        case 0: content = "q 612 0 0 792 0 0 cm /Im1 Do Q\n"; break;
        case 1: content = TextContent(); break;
        case 2: content = VectorContent(static_cast<unsigned>(i)); break;
        case 3: content = FormsContent(); break;
        default:
          content = "q 306 0 0 396 0 396 cm /Im1 Do Q\n" + VectorContent(static_cast<unsigned>(i)) + FormsContent() +
                    TextContent();
          break;
      }
      const auto page = static_cast<int>(objects.size()) + 1;
      kids += std::to_string(page) + " 0 R ";
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                        " /Contents " + std::to_string(page + 1) + " 0 R >>");
      objects.push_back(vd::test::PdfStream("", content));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    const fs::path f = Dir() / "mixed.pdf";
    std::ofstream(f, std::ios::binary) << vd::test::MakePdfFile(objects);
    return f;
  }();
  return file;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

void BM_MixedPagesVsPdftoppm(benchmark::State& state) {
  const std::string ours = (Dir() / "ours").string(), peer = (Dir() / "peer").string();
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        3, [&] { return vd::bench::RunProcess({Tool(), "-r", "150", "-p", "all", MixedFile().string(), ours}); },
        [&] {
          return vd::bench::RunProcess({"pdftoppm", "-r", "150", "-aa", "no", "-aaVector", "no",
                                        MixedFile().string(), peer});
        });
    vd::bench::Report(state, "render: mixed 20-page file 150 dpi (process, pages/s ratio)",
                      "pdftoppm -r 150 -aa no -aaVector no", result);
  }
}
BENCHMARK(BM_MixedPagesVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
