/*
 * Draws a page through PdfRenderPage straight into a Raster's own pixel array, has pdftoppm or
 * Ghostscript rasterise a PDF file to a PPM that is read back, and scores two rasters against each
 * other. Both scores need equal sizes and give their worst value otherwise, so an empty raster
 * from a failed tool counts as a complete mismatch.
 */
#include "folvex/render/testing/render_page_raster.h"

#include <cmath>
#include <cstdlib>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_setup.h"
#include "platform/gdi/gdi.h"
#include "testing/files.h"
#include "testing/tool_run.h"

namespace folvex::testing {
namespace {

namespace gdi = vd::gdi;

// A difference equal to tolerance still passes: 0x102030 and 0x122030 are near at 2 but not at 1.
// The top byte is ignored.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s <= 16; s += 8) {
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolerance) return false;
  }
  return true;
}

}  // namespace

Raster DrawPageRaster(const OpenedTestPage& opened, int dpi, TestDevice device, PdfRenderPaint* paint, int* status,
                      int32_t controlFlags) {
  PdfBox box;
  // On this early return status is left as the caller had it.
  if (!opened.ok() || PdfRenderPageBox(*opened.page(), &box) != 0) return {};
  double wPt = box.urx - box.llx, hPt = box.ury - box.lly;
  // The box is measured before rotation, so a quarter turn swaps its sides.
  if (opened.page()->rotate == 90 || opened.page()->rotate == 270) std::swap(wPt, hPt);
  // A 612 x 792 point page at 150 dpi becomes 1275 x 1650 pixels.
  const int w = static_cast<int>(std::lround(wPt * dpi / 72)), h = static_cast<int>(std::lround(hPt * dpi / 72));
  Raster r{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0xFFFFFFFF)};
  gdi::GdiDeviceCaps caps =
      device == TestDevice::kScreen ? gdi::GdiScreenCaps(w, h, dpi) : gdi::GdiRasterPrinterCaps(w, h, dpi, 0);
  // Changes only the depth the device reports; the surface keeps 32 bits a pixel.
  if (device == TestDevice::kMonochromePrinter) caps.bitsPixel = 1;
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({r.rgb.data(), w, h, w * 4}, caps);
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  // Twenty logical units a point, spread over the whole bitmap: 612 points are 12240 units across
  // w pixels.
  gdi::SetWindowExtEx(hdc, static_cast<int>(std::lround(wPt * 20)), static_cast<int>(std::lround(hPt * 20)), nullptr);
  gdi::SetViewportExtEx(hdc, w, h, nullptr);
  {
    // The wrapper borrows hdc, so its scope closes before DeleteDC below.
    auto dc = PdfGdiRenderDc::Borrow(hdc);
    // The zoom is a whole percentage, rounded down: 150 dpi gives 15000 / 72 = 208.
    const int result = PdfRenderPage(opened.page(), opened.content(), dc.get(), paint, dpi * 100 / 72, controlFlags, nullptr);
    if (status != nullptr) *status = result;
  }
  gdi::DeleteDC(hdc);
  // Clears the top byte, which began as 0xFF, to match the 0xRRGGBB form ReadPpm yields.
  for (uint32_t& v : r.rgb) v &= 0xFFFFFF;
  return r;
}

Raster PdftoppmRaster(const std::string& pdfPath, int dpi) {
  const std::string out = pdfPath + "-pdftoppm" + std::to_string(dpi);
  // Both tools show the CropBox, as a page drawing does, when asked to.
  if (!vd::test::RunToolChecked({"pdftoppm", "-cropbox", "-aa", "no", "-aaVector", "no", "-r", std::to_string(dpi),
                                 "-singlefile", pdfPath, out})) {
    return {};
  }
  // With -singlefile pdftoppm adds just the .ppm suffix to the output name, without a page number.
  return ReadPpm(vd::test::ReadFile(out + ".ppm"));
}

Raster GhostscriptRaster(const std::string& pdfPath, int dpi) {
  const std::string out = pdfPath + "-gs" + std::to_string(dpi) + ".ppm";
  // The ppm device rasterises as png16m does; its file is the one read here.
  if (!vd::test::RunToolChecked({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw",
                                 "-dUseCropBox", "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
                                 "-dFirstPage=1", "-dLastPage=1", "-o", out, pdfPath})) {
    return {};
  }
  return ReadPpm(vd::test::ReadFile(out));
}

double WrongShare(const Raster& ours, const Raster& ref, int channelTolerance) {
  if (ours.w != ref.w || ours.h != ref.h || ref.rgb.empty()) return 1;
  size_t wrong = 0;
  for (int y = 0; y < ref.h; ++y) {
    for (int x = 0; x < ref.w; ++x) {
      if (Near(ours.At(x, y), ref.At(x, y), channelTolerance)) continue;
      // Only the reference decides what an edge is: a neighbour in the 3 x 3 block with a
      // different colour, however slight, excuses the pixel.
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy) {
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < ref.w && ny < ref.h && ref.At(nx, ny) != ref.At(x, y)) edge = true;
        }
      }
      if (!edge) ++wrong;
    }
  }
  // Excused pixels still count in the divisor: 50 wrong ones in 100 x 100 give 0.005.
  return static_cast<double>(wrong) / (static_cast<double>(ref.w) * ref.h);
}

double MeanDifference(const Raster& ours, const Raster& ref) {
  // 255 is the largest mean two rasters can have.
  if (ours.w != ref.w || ours.h != ref.h || ref.rgb.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < ref.rgb.size(); ++i) {
    for (int s = 0; s <= 16; s += 8) {
      sum += std::abs(static_cast<int>((ours.rgb[i] >> s) & 0xFF) - static_cast<int>((ref.rgb[i] >> s) & 0xFF));
    }
  }
  // Averaged over three channels, so one channel off by 30 in every pixel gives 10.
  return sum / (3.0 * static_cast<double>(ref.rgb.size()));
}

}  // namespace folvex::testing
