#include "folvex/render/render_text_old.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "folvex/render/render_gdi.h"

namespace folvex {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

int32_t Rounded(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9))); }

// Tenths of a degree in 0 .. 3599.
int32_t Tenths(double degrees) {
  int32_t t = Rounded(degrees * 10) % 3600;
  return t < 0 ? t + 3600 : t;
}

// Glyphs drawn with fonts are placed and sized in sixteenths of a device
// pixel, so that whole pixels do not move or shrink them.
constexpr int32_t kSubPixels = 16;

// Logical units of 1/kSubPixels device pixel for a scope, the caller's
// mapping (mode included) back afterwards.
class SubPixelMapping {
 public:
  explicit SubPixelMapping(PdfRenderDc* dc) : dc_(dc), mode_(dc->SetMapMode(kPdfMmAnisotropic)) {
    PdfMapping fine;
    fine.windowExt = {kSubPixels, kSubPixels};
    PdfGdiSetMapping(dc, fine, &old_);
  }
  ~SubPixelMapping() {
    PdfGdiSetMapping(dc_, old_, nullptr);
    if (mode_ != 0) dc_->SetMapMode(mode_);
  }
  SubPixelMapping(const SubPixelMapping&) = delete;
  SubPixelMapping& operator=(const SubPixelMapping&) = delete;

 private:
  PdfRenderDc* dc_;
  int mode_;
  PdfMapping old_;
};

// The font that shows the run on the device: the run's em at the device's
// size across the baseline, squeezed to the size along it, turned with the
// baseline (logical units of the sub-pixel mapping).
bool SelectDeviceFont(const PdfOldTextRun& run, const PdfOldTextPlacement& at, PdfRenderContext* ctx) {
  PdfLogFont lf = run.logFont;
  const double height = run.em * at.yScale * kSubPixels;
  if (!(height >= 0.5 && height <= 1.0e6)) return false;
  // A font that would come out 0 high keeps one pixel.
  lf.height = -std::max(1, Rounded(height));
  lf.width = 0;
  lf.escapement = lf.orientation = Tenths(at.angle);
  if (!PdfRenderSelectDcFont(ctx->dc, ctx->dcFont, lf)) return false;
  if (std::fabs(at.xScale - at.yScale) <= 1.0e-3 * at.yScale) return true;
  PdfTextMetric metric;
  if (!ctx->dc->GetTextMetrics(&metric) || metric.aveCharWidth <= 0) return true;
  lf.width = std::max(1, Rounded(metric.aveCharWidth * at.xScale / at.yScale));
  return PdfRenderSelectDcFont(ctx->dc, ctx->dcFont, lf);
}

// Mirrored or skewed: each glyph rendered one bit a pixel under the run's
// own map and painted in the text colour where it has ink. False when the
// context renders no glyph bitmaps (the glyphs are then left to a font).
bool DrawBitmaps(const PdfOldTextRun& run, const PdfOldTextPlacement& at, PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  const double em = run.em * at.yScale;
  if (!(em >= 0.5 && em <= 1.0e6)) return false;
  PdfLogFont lf = run.logFont;
  lf.height = -std::max(1, Rounded(em));
  lf.width = lf.escapement = lf.orientation = 0;
  if (!PdfRenderSelectDcFont(dc, ctx->dcFont, lf)) return false;
  // The glyph at the font's pixel em, y up, onto the device turned up.
  const double k = run.em / -lf.height;
  const std::array<double, 4> matrix{k * at.a, -k * at.b, -k * at.c, k * at.d};
  PdfDib dib;
  dib.bitCount = 1;
  dib.palette[0] = 0xFFFFFF;  // no ink: the page stays
  dib.palette[1] = 0x000000;  // ink: the brush
  const uint32_t brush = dc->CreateSolidBrush(run.color);
  if (brush == 0) return false;
  const uint32_t previous = dc->SelectObject(brush);
  bool rendered = false;
  {
    PdfGdiUnitMappingScope unit(dc);
    for (const PdfOldGlyph& g : run.glyphs) {
      PdfGlyphBitmap bitmap;
      if (!dc->GetGlyphBitmap(g.value, g.options, matrix, &bitmap)) {
        if (!rendered) break;  // none at all: fonts draw the run
        continue;
      }
      rendered = true;
      if (bitmap.width <= 0 || bitmap.height <= 0) continue;  // a space
      dib.width = bitmap.width;
      dib.height = -bitmap.height;
      const double x = at.a * g.x + at.c * g.y + at.e, y = at.b * g.x + at.d * g.y + at.f;
      dc->StretchDIBits(Rounded(x) + bitmap.left, Rounded(y) - bitmap.top, bitmap.width, bitmap.height, 0, 0,
                        bitmap.width, bitmap.height, bitmap.bits, dib, kPdfPsdPxax);
    }
  }
  dc->SelectObject(previous);
  dc->DeleteObject(brush);
  return rendered;
}

}  // namespace

PdfOldTextPlacement PdfOldTextPlace(PdfRenderDc* dc, const PdfMatrix& world) {
  PdfOldTextPlacement p;
  // Logical units onto device pixels by the context's mapping.
  PdfPoint windowOrg, viewportOrg;
  PdfSize windowExt{1, 1}, viewportExt{1, 1};
  dc->GetWindowOrgEx(&windowOrg);
  dc->GetViewportOrgEx(&viewportOrg);
  double kx = 1, ky = 1;
  if (dc->GetMapMode() != kPdfMmText && dc->GetWindowExtEx(&windowExt) && dc->GetViewportExtEx(&viewportExt) &&
      windowExt.cx != 0 && windowExt.cy != 0) {
    kx = static_cast<double>(viewportExt.cx) / windowExt.cx;
    ky = static_cast<double>(viewportExt.cy) / windowExt.cy;
  }
  p.a = world.a * kx, p.b = world.b * ky, p.c = world.c * kx, p.d = world.d * ky;
  p.e = (world.e - windowOrg.x) * kx + viewportOrg.x;
  p.f = (world.f - windowOrg.y) * ky + viewportOrg.y;
  const double along = std::hypot(p.a, p.b), across = std::hypot(p.c, p.d);
  const double det = p.a * p.d - p.b * p.c;
  p.xScale = along;
  // Across the baseline: the height of the run's em square over it.
  p.yScale = along > 0 ? std::fabs(det) / along : 0;
  // Device y runs down: a page angle counter-clockwise is a negative b.
  p.angle = std::atan2(-p.b, p.a) * kDegreesPerRadian;
  p.turnedOnly = det > 0 && std::fabs(p.a * p.c + p.b * p.d) <= 1.0e-3 * along * across;
  return p;
}

bool PdfTextDrawOldMode(const PdfOldTextRun& run, PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  const PdfOldTextPlacement at = PdfOldTextPlace(dc, run.world);
  const double values[] = {at.a, at.b, at.c, at.d, at.e, at.f};
  if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) return false;
  // Bitmaps cannot join a path: outlines there stay with the font.
  if (!at.turnedOnly && !run.inPath && DrawBitmaps(run, at, ctx)) return true;
  SubPixelMapping fine(dc);
  if (!SelectDeviceFont(run, at, ctx)) return false;
  for (const PdfOldGlyph& g : run.glyphs) {
    const double x = at.a * g.x + at.c * g.y + at.e, y = at.b * g.x + at.d * g.y + at.f;
    dc->ExtTextOut(Rounded(x * kSubPixels), Rounded(y * kSubPixels), g.options, std::u16string_view(&g.value, 1),
                   {});
  }
  return true;
}

}  // namespace folvex
