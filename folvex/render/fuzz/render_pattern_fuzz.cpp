// Arbitrary bytes as a tiling pattern: its BBox, steps, Matrix and paint
// type taken from the first bytes (zero, tiny, ordinary, huge and negative
// values), its cell content from the rest, filled and stroked on a page
// drawn on the platform's drawing context: bounded time and memory, no crash.
// The page is small and a pattern of more cells or larger tiles than a page
// of it shows is left out: the renderer's own limits stop far larger ones,
// and an input that spends a second reaching them leaves no time to explore.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "folvex/render/testing/render_page_raster.h"
#include "testing/fuzz_temp_folder.h"
#include "testing/pdf_builder.h"

using namespace folvex;

namespace {

constexpr size_t kHeader = 10;
constexpr double kPageSide = 24;     // points, drawn at 72 dpi: one pixel each
constexpr double kMostCells = 64;    // cells the page's fill may cover
constexpr double kMostTileSide = 64; // pixels a side of one cell's tile
// Pixels the copies of the tile come to on the page: a tile larger than its
// step overlaps its neighbours, and each copy is made whole.
constexpr double kMostCopiedPixels = 16384;

constexpr std::array<const char*, 12> kValues = {
    "0", "0.00001", "0.5", "1", "3", "8", "10", "-10", "100", "100000", "-0.001", "1000000000000000000000000"};

std::string Number(uint8_t b) { return kValues[b % kValues.size()]; }
double Value(uint8_t b) { return std::strtod(kValues[b % kValues.size()], nullptr); }

// Whether drawing the pattern on the page stays within the target's budget:
// the cells over the page and one cell's tile on the device.
bool WithinBudget(const uint8_t* h) {
  const double width = std::fabs(Value(h[3]) - Value(h[1])), height = std::fabs(Value(h[4]) - Value(h[2]));
  const double a = Value(h[7]), c = Value(h[8]), d = Value(h[9]);
  const double cell = std::fabs(Value(h[5]) * a * Value(h[6]) * d);
  if (cell > 0 && kPageSide * kPageSide / cell > kMostCells) return false;
  const double tileWidth = width * std::fabs(a) + height * std::fabs(c), tileHeight = height * std::fabs(d);
  if (tileWidth > kMostTileSide || tileHeight > kMostTileSide) return false;
  const double stepX = std::fabs(Value(h[5]) * a), stepY = std::fabs(Value(h[6]) * d);
  if (!(stepX > 0 && stepY > 0)) return true;  // no lattice: nothing is copied
  const double copies = std::ceil((kPageSide + tileWidth) / stepX) * std::ceil((kPageSide + tileHeight) / stepY);
  const double eachCopy = std::min(std::max(1.0, tileWidth) * std::max(1.0, tileHeight), kPageSide * kPageSide);
  return copies * eachCopy <= kMostCopiedPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || !WithinBudget(data)) return 0;
  const std::string dict = "/PatternType 1 /PaintType " + std::string(data[0] % 2 ? "2" : "1") +
                           " /TilingType 1 /BBox [" + Number(data[1]) + " " + Number(data[2]) + " " +
                           Number(data[3]) + " " + Number(data[4]) + "] /XStep " + Number(data[5]) + " /YStep " +
                           Number(data[6]) + " /Matrix [" + Number(data[7]) + " 0 " + Number(data[8]) + " " +
                           Number(data[9]) + " 5 5] /Resources << /Pattern << /P1 5 0 R >> >>";
  const std::string cell(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  const std::string pdf = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 24 24] /Resources << /Pattern << /P1 5 0 R >>"
      " /ColorSpace << /CsP [/Pattern /DeviceRGB] >> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", "/Pattern cs /P1 scn 0 0 24 24 re f /CsP CS 1 0 0 /P1 SCN 2 w 2 2 m 22 12 l S"),
      vd::test::PdfStream(dict, cell),
  });
  static const std::string path = (vd::testing::FuzzTempFolder("folvex_render_pattern_fuzz") / "page.pdf").string();
  const testing::OpenedTestPage opened(path, pdf);
  if (!opened.ok()) return 0;
  int status = -1;
  testing::DrawPageRaster(opened, 72, testing::TestDevice::kScreen, nullptr, &status);
  // The page itself is sound: a bad pattern draws less, or stops a drawing
  // that would pass the work one drawing may do (-108), never fails else.
  if (status != 0 && status != -108) std::abort();
  return 0;
}
