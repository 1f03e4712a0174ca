// Path and shading painting at 150 dpi as a whole process (open, draw on the
// platform's drawing context, write a PPM) against pdftoppm drawing the same
// pages without antialiasing: a shading-heavy page (axial, radial,
// function-based and triangle-mesh shadings over a letter page), a
// path-heavy one (fills, strokes, dashes, clips) and a pattern-heavy one
// (coloured, uncoloured and turned tiling patterns).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  const fs::path dir = fs::temp_directory_path() / "folvex_render_paint_bench";
  fs::create_directories(dir);
  return dir;
}

// Objects are referred to by their place in the list: the four written here are 1 to 4, so the
// first entry of `more` is 5 0 R. The resource strings of the callers count on this; another fixed
// object here would shift every reference they make.
std::string Page(const std::string& content, const std::string& resources, std::vector<std::string> more) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 4 0 R >>",
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

const fs::path& ShadingFile() {
  static const fs::path file = [] {
    // A free-form mesh of 40 × 40 cells, two triangles each, 8-bit fields.
    std::string mesh;
    // Appends one six-byte vertex: flag, x, y, then red = x, green = y and blue = 255 - x. The
    // layout must match the 8-bit fields and the Decode array of the mesh stream below. vertex(0,
    // 6, 0) gives 0 6 0 6 0 249. The largest coordinate is 39 * 6 + 6 = 240, so it fits a byte.
    const auto vertex = [&mesh](int flag, int x, int y) {
      mesh += {static_cast<char>(flag), static_cast<char>(x), static_cast<char>(y), static_cast<char>(x),
               static_cast<char>(y), static_cast<char>(255 - x)};
    };
    for (int j = 0; j < 40; ++j) {
      for (int i = 0; i < 40; ++i) {
        // Flag 0 starts a new triangle from three vertices. Flag 1 on the next line reuses the
        // last two of them, so (6,0), (0,6) and the added (6,6) complete the first cell. The order
        // of the calls therefore matters.
        vertex(0, i * 6, j * 6), vertex(0, i * 6 + 6, j * 6), vertex(0, i * 6, j * 6 + 6);
        vertex(1, i * 6 + 6, j * 6 + 6);
      }
    }
    // Exponent 1 blends the two colours linearly: halfway gives 0.5 0.25 0.5. The axial and radial
    // shadings share it.
    const std::string rgb = "/FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.3 1] /N 1";
    const fs::path f = Dir() / "shadings.pdf";
    // Sh1 has no clip and goes first, beneath the others. Sh2 and Sh3 are clipped to the lower
    // left and upper right quarters (612 / 2 = 306, 792 / 2 = 396), and each Q drops the clip
    // again. The mesh is 240 units wide and moved by 320 40, so it spans x 320 to 560. Object 9,
    // the last entry, is the function of Sh3: it returns x, y and x * y.
    std::ofstream(f, std::ios::binary) << Page(
        "/Sh1 sh q 0 0 306 396 re W n /Sh2 sh Q q 306 396 306 396 re W n /Sh3 sh Q "
        "q 1 0 0 1 320 40 cm /Sh4 sh Q",
        "<< /Shading << /Sh1 5 0 R /Sh2 6 0 R /Sh3 7 0 R /Sh4 8 0 R >> >>",
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function << " + rgb + " >> >>",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 200 10 150 200 180] /Extend [true true]"
         " /Function << " + rgb + " >> >>",
         "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [306 0 0 396 306 396] /Function 9 0 R >>",
         vd::test::PdfStream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                             " /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]",
                             mesh),
         vd::test::PdfStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }")});
    return f;
  }();
  return file;
}

const fs::path& PathFile() {
  static const fs::path file = [] {
    // A fixed seed repeats the sequence of draws, though the order of the r calls within one
    // expression is left to the compiler.
    std::mt19937 rng(11);
    const auto r = [&rng](int n) { return std::to_string(rng() % n); };
    std::string content;
    for (int i = 0; i < 3000; ++i) {
      content += "q " + r(4) + " w 0." + r(10) + " 0.4 0." + r(10) + " rg 0 0 0.6 RG ";
      if (i % 3 == 0) content += "[" + r(6) + " 3] 0 d ";
      // Odd items close the path, then fill and stroke it; even ones only stroke it. With the dash
      // on every third item, i = 9 is dashed and filled, i = 6 dashed and only stroked.
      content += r(600) + " " + r(780) + " m " + r(600) + " " + r(780) + " l " + r(600) + " " + r(780) + " " +
                 r(600) + " " + r(780) + " " + r(600) + " " + r(780) + " c " + (i % 2 ? "h B " : "S ");
      // This clip comes after the curve is painted and ends at Q, so it limits only the small
      // rectangle that follows. 3000 items give 60 such clips.
      if (i % 50 == 0) content += r(500) + " " + r(700) + " 80 60 re W n ";
      content += r(600) + " " + r(780) + " 30 12 re f Q\n";
    }
    const fs::path f = Dir() / "paths.pdf";
    std::ofstream(f, std::ios::binary) << Page(content, "<< >>", {});
    return f;
  }();
  return file;
}

const fs::path& PatternFile() {
  static const fs::path file = [] {
    // Coloured, uncoloured and turned tiling patterns filling 60 shapes.
    std::string content;
    for (int i = 0; i < 60; ++i) {
      // Six columns by ten rows: i = 13 lands in column 1, row 2, at 106 162. The last cell starts
      // at 506 708, so a 90 by 70 box still ends within the page.
      const int x = (i % 6) * 100 + 6, y = (i / 6) * 78 + 6;
      const std::string pos = std::to_string(x) + " " + std::to_string(y);
      if (i % 3 == 0) content += "/Pattern cs /P1 scn " + pos + " 90 70 re f\n";
      // An uncoloured pattern takes its colour from the scn operands, so CsP has to name DeviceRGB
      // as the space beneath the pattern.
      if (i % 3 == 1) content += "/CsP cs 0.2 0.5 0.8 /P2 scn " + pos + " m 45 70 rl 45 -70 rl h f\n";
      if (i % 3 == 2) content += "/Pattern cs /P3 scn " + pos + " 90 70 re f\n";
    }
    // P1 and P3 share this 10-unit cell. P1 steps by 12, leaving gaps of 2; P3 steps by 10, so its
    // cells touch, and its matrix turns them by about 28 degrees and enlarges them 1.7 times.
    const std::string cell = "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f 0 g 0 9 m 9 0 l S";
    const fs::path f = Dir() / "patterns.pdf";
    std::ofstream(f, std::ios::binary) << Page(
        content,
        "<< /Pattern << /P1 5 0 R /P2 6 0 R /P3 7 0 R >> /ColorSpace << /CsP [/Pattern /DeviceRGB] >> >>",
        {vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 12 /YStep 12"
                             " /Resources << >>",
                             cell),
         vd::test::PdfStream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
                             " /Resources << >>",
                             "0 0 4 8 re f"),
         vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                             " /Matrix [1.5 0.8 -0.8 1.5 3 2] /Resources << >>",
                             cell)});
    return f;
  }();
  return file;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

void Paired(benchmark::State& state, const fs::path& file, const std::string& what) {
  // Ours is a full file name, while the peer's is a prefix: with -singlefile pdftoppm adds the
  // extension but no page number. Each run overwrites the output of the one before.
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

void BM_ShadingPageVsPdftoppm(benchmark::State& state) {
  Paired(state, ShadingFile(), "paint: shading-heavy page 150 dpi (process)");
}
BENCHMARK(BM_ShadingPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PathPageVsPdftoppm(benchmark::State& state) {
  Paired(state, PathFile(), "paint: path-heavy page 150 dpi (process)");
}
BENCHMARK(BM_PathPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PatternPageVsPdftoppm(benchmark::State& state) {
  // The file is made while the arguments are evaluated, so building it stays outside the timed
  // pairs.
  Paired(state, PatternFile(), "paint: pattern-heavy page 150 dpi (process)");
}
BENCHMARK(BM_PatternPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
