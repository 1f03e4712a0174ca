// The bounds on the work of one drawing, drawn in this process on the
// platform's drawing context: how long a hostile page takes to be stopped
// (forms drawing forms 64 x 64 x 64 times, a tiling cell far larger than its
// steps) and how long the largest pages within the bounds take (one
// scribbled path of many crossing sides filled or stroked, paths up to the
// points one drawing may paint). The status of each drawing is reported as
// a counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

fs::path Dir() {
  const fs::path dir = fs::temp_directory_path() / "folvex_render_bounds_bench";
  fs::create_directories(dir);
  return dir;
}

std::string Page(const std::string& content, const std::string& resources, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

// Random lines over the page: paths of `points` points, `paths` of them.
std::string Scribbles(int64_t points, int64_t paths) {
  std::mt19937 rng(3);
  std::string content;
  for (int64_t p = 0; p < paths; ++p) {
    for (int64_t i = 0; i < points; ++i) {
      content += std::to_string(rng() % 200) + " " + std::to_string(rng() % 200) + (i == 0 ? " m " : " l ");
    }
    content += "f\n";
  }
  return content;
}

// The 200-point page drawn at dpi on a screen context of the platform.
int DrawOnce(const testing::OpenedTestPage& opened, int dpi) {
  namespace gdi = vd::gdi;
  const int side = 200 * dpi / 72;
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, 0xFFFFFFFF);
  const gdi::GdiSurface surface{pixels.data(), side, side, side * 4};
  const gdi::HDC dc = gdi::GdiCreateSurfaceDC(surface, gdi::GdiScreenCaps(side, side, dpi));
  gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED);
  gdi::SetMapMode(dc, gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(dc, 200 * 20, 200 * 20, nullptr);
  gdi::SetViewportExtEx(dc, side, side, nullptr);
  int status = 0;
  {
    const auto drawing = PdfGdiRenderDc::Borrow(dc);
    status = PdfRenderPage(opened.page(), opened.content(), drawing.get(), nullptr, dpi * 100 / 72, 0, nullptr);
  }
  gdi::DeleteDC(dc);
  return status;
}

void Draw(benchmark::State& state, const std::string& name, const std::string& pdf, int dpi) {
  const testing::OpenedTestPage opened((Dir() / name).string(), pdf);
  if (!opened.ok()) {
    state.SkipWithError("the page did not open");
    return;
  }
  int status = 0;
  for (auto _ : state) status = DrawOnce(opened, dpi);
  state.counters["status"] = status;
}

void BM_OneScribbledPath(benchmark::State& state) {
  Draw(state, "scribble.pdf", Page(Scribbles(state.range(0), 1), "<< >>"), 150);
}
BENCHMARK(BM_OneScribbledPath)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_OneScribbledStroke(benchmark::State& state) {
  std::string content = Scribbles(state.range(0), 1);
  content.back() = ' ';
  content.replace(content.size() - 2, 1, "S");
  Draw(state, "scribble-stroke.pdf", Page("2 w " + content, "<< >>"), 150);
}
BENCHMARK(BM_OneScribbledStroke)->Arg(3000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScribblesUpToThePointsBound(benchmark::State& state) {
  constexpr int64_t kPaths = 64;
  Draw(state, "scribbles.pdf", Page(Scribbles(limits::kMaxDrawPathPoints / kPaths, kPaths), "<< >>"), 150);
}
BENCHMARK(BM_ScribblesUpToThePointsBound)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FormsDrawingForms(benchmark::State& state) {
  const int fan = static_cast<int>(state.range(0));
  const auto dos = [fan](const std::string& name) {
    std::string s;
    for (int i = 0; i < fan; ++i) s += "/" + name + " Do ";
    return s;
  };
  const auto form = [](const std::string& resources, const std::string& content) {
    return vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << " + resources + " >>",
                               content);
  };
  Draw(state, "forms.pdf",
       Page(dos("A"), "<< /XObject << /A 5 0 R >> >>",
            {form("/XObject << /B 6 0 R >>", dos("B")), form("/XObject << /C 7 0 R >>", dos("C")),
             form("", "0 0 1 1 re f")}),
       72);
}
BENCHMARK(BM_FormsDrawingForms)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OverlappingPatternCells(benchmark::State& state) {
  Draw(state, "pattern.pdf",
       Page("/Pattern cs /P1 scn 10 10 180 180 re f", "<< /Pattern << /P1 5 0 R >> >>",
            {vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [-10 0.5 0.00001 0.00001] /XStep 8 "
                                 "/YStep 0.00001 /Matrix [100000 0 0 100000 5 5] /Resources << >>",
                                 "0 0 1 rg -10 0 10 1 re f")}),
       static_cast<int>(state.range(0)));
}
BENCHMARK(BM_OverlappingPatternCells)->Arg(72)->Arg(150)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
