#include "folvex/render/render_text_old.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"

namespace folvex {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Axes further from square than a degree's tangent make a skewed line.
constexpr double kSkewTangent = 0.0174532925199433;
// The bold amount of a printer's bold font drawn as turned glyph bitmaps,
// and the copies each side per amount (one copy per 0.48).
constexpr float kPrinterBoldAmount = 0.24f;
constexpr double kCopiesPerAmount = 2.0833335;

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

// Glyphs rendered one bit a pixel under the run's own map and painted in
// the text colour where they have ink: the font at the device's em, the
// text colour's brush selected while the painter lives.
class GlyphBitmapPainter {
 public:
  GlyphBitmapPainter(const PdfOldTextRun& run, const PdfOldTextPlacement& at, std::optional<float> bold,
                     PdfRenderContext* ctx)
      : dc_(ctx->dc), at_(at), bold_(bold), brush_(ctx->dc) {
    const double em = run.em * at.yScale;
    if (!(em >= 0.5 && em <= 1.0e6)) return;
    PdfLogFont lf = run.logFont;
    lf.height = -std::max(1, Rounded(em));
    lf.width = lf.escapement = lf.orientation = 0;
    if (!PdfRenderSelectDcFont(dc_, ctx->dcFont, lf)) return;
    // The glyph at the font's pixel em, y up, onto the device turned up.
    const double k = run.em / -lf.height;
    matrix_ = {k * at.a, -k * at.b, -k * at.c, k * at.d};
    dib_.bitCount = 1;
    dib_.palette[0] = 0xFFFFFF;  // no ink: the page stays
    dib_.palette[1] = 0x000000;  // ink: the brush
    brush_.Replace(dc_->CreateSolidBrush(run.color));
  }
  GlyphBitmapPainter(const GlyphBitmapPainter&) = delete;
  GlyphBitmapPainter& operator=(const GlyphBitmapPainter&) = delete;

  // False when the context renders no bitmap of the glyph.
  bool Draw(const PdfOldGlyph& g) {
    if (!brush_) return false;
    // The font's em in logical units is the bitmap's em in pixels.
    PdfGdiUnitMappingScope unit(dc_);
    PdfGlyphBitmap bitmap;
    if (!dc_->GetGlyphBitmap(g.value, g.options, matrix_, &bitmap)) return false;
    if (bitmap.width <= 0 || bitmap.height <= 0) return true;  // a space
    if (bold_) bitmap = PdfGlyphBitmapEmbolden(bitmap, *bold_);
    dib_.width = bitmap.width;
    dib_.height = -bitmap.height;
    const double x = at_.a * g.x + at_.c * g.y + at_.e, y = at_.b * g.x + at_.d * g.y + at_.f;
    dc_->StretchDIBits(Rounded(x) + bitmap.left, Rounded(y) - bitmap.top, bitmap.width, bitmap.height, 0, 0,
                       bitmap.width, bitmap.height, bitmap.bits, dib_, kPdfPsdPxax);
    return true;
  }

 private:
  PdfRenderDc* dc_;
  const PdfOldTextPlacement& at_;
  std::optional<float> bold_;  // bold copies of this amount
  std::array<double, 4> matrix_{};
  PdfDib dib_;
  PdfSelectedObject brush_;  // the text colour
};

// Mirrored or skewed: each glyph as a glyph bitmap. False when the context
// renders no glyph bitmaps (the glyphs are then left to a font).
bool DrawBitmaps(const PdfOldTextRun& run, const PdfOldTextPlacement& at, std::optional<float> bold,
                 PdfRenderContext* ctx) {
  GlyphBitmapPainter painter(run, at, bold, ctx);
  bool rendered = false;
  for (const PdfOldGlyph& g : run.glyphs) {
    if (painter.Draw(g)) {
      rendered = true;
    } else if (!rendered) {
      return false;  // none at all: fonts draw the run
    }
  }
  return rendered;
}

// Printers of a Japanese system draw the halfwidth middle dot as a glyph
// bitmap, not with the printer's font.
bool DrawnAsBitmapOnPrinters(const PdfOldGlyph& g) {
  return g.value == u'\uFF65' && (g.options & kPdfEtoGlyphIndex) == 0 && PdfSystemLanguage() == 2;
}

// A glyph's origin in logical units of the sub-pixel mapping.
PdfPoint SubPixelPoint(const PdfOldGlyph& g, const PdfOldTextPlacement& at) {
  const double x = at.a * g.x + at.c * g.y + at.e, y = at.b * g.x + at.d * g.y + at.f;
  return {Rounded(x * kSubPixels), Rounded(y * kSubPixels)};
}

// Characters with the device font, each at its own point.
void PdfTextOutEmulated(const PdfOldTextRun& run, const PdfOldTextPlacement& at, PdfRenderContext* ctx) {
  for (const PdfOldGlyph& g : run.glyphs) {
    if (ctx->printer != 0 && !run.inPath && DrawnAsBitmapOnPrinters(g)) {
      bool drawn = false;
      {
        GlyphBitmapPainter painter(run, at, std::nullopt, ctx);
        drawn = painter.Draw(g);
      }
      SelectDeviceFont(run, at, ctx);
      if (drawn) continue;
    }
    const PdfPoint p = SubPixelPoint(g, at);
    ctx->dc->ExtTextOut(p.x, p.y, g.options, std::u16string_view(&g.value, 1), {});
  }
}

// Bytes with the device font, one call each at its own point.
void PdfTextOutEmulatedA(const PdfOldTextRun& run, const PdfOldTextPlacement& at, PdfRenderDc* dc) {
  for (const PdfOldGlyph& g : run.glyphs) {
    const PdfPoint p = SubPixelPoint(g, at);
    dc->ExtTextOutA(p.x, p.y, g.options, std::string_view(&g.byte, 1), {});
  }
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
  const double skew = p.a * p.c + p.b * p.d;
  p.turnedOnly = det > 0 && std::fabs(skew) <= 1.0e-3 * along * across;
  p.skewed = std::fabs(skew) > kSkewTangent * std::fabs(det);
  return p;
}

bool PdfTextDrawOldMode(const PdfOldTextRun& given, PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  const PdfOldTextPlacement at = PdfOldTextPlace(dc, given.world);
  const double values[] = {at.a, at.b, at.c, at.d, at.e, at.f};
  if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) return false;
  PdfOldTextRun run = given;
  // Lines that fonts cannot show turned: skewed ones, and mirrored ones in
  // vertical writing.
  const bool turnedGlyphs = at.skewed || (!at.turnedOnly && run.verticalFace);
  std::optional<float> bold;
  if (run.strokeAsBold) {
    if (at.skewed) {
      bold = std::isfinite(*run.strokeAsBold) ? std::max(0.0f, *run.strokeAsBold) : 0.0f;
    } else {
      run.logFont.weight = 700;
    }
  }
  // A printer's bold font drawn as turned glyph bitmaps is made bold again.
  if (!bold && ctx->printer != 0 && turnedGlyphs && run.logFont.weight == 700) bold = kPrinterBoldAmount;
  // Bitmaps cannot join a path: outlines there stay with the font.
  if (!at.turnedOnly && !run.inPath && DrawBitmaps(run, at, bold, ctx)) return true;
  SubPixelMapping fine(dc);
  if (!SelectDeviceFont(run, at, ctx)) return false;
  if (run.bytes) {
    PdfTextOutEmulatedA(run, at, dc);
  } else {
    PdfTextOutEmulated(run, at, ctx);
  }
  return true;
}

PdfGlyphBitmap PdfGlyphBitmapEmbolden(const PdfGlyphBitmap& glyph, float amount) {
  const auto strideOf = [](int32_t width) { return static_cast<size_t>((width + 31) / 32) * 4; };
  if (glyph.width <= 0 || glyph.height <= 0 || glyph.width > INT32_MAX - 4 * limits::kMaxGlyphBoldCopies ||
      glyph.height > INT32_MAX - 2 || glyph.bits.size() / strideOf(glyph.width) < static_cast<size_t>(glyph.height)) {
    return glyph;
  }
  const double reach = std::isfinite(amount) ? std::clamp(amount * kCopiesPerAmount, 0.0, 1.0e6) : 0.0;
  int32_t n = std::min(static_cast<int32_t>(reach + 1), limits::kMaxGlyphBoldCopies);
  if (glyph.width < 4 * n) n = glyph.width / 4;
  PdfGlyphBitmap out;
  out.width = glyph.width + 4 * n;
  out.height = glyph.height + 2;
  out.left = glyph.left - 2 * n;
  out.top = glyph.top + 1;
  const size_t in = strideOf(glyph.width), stride = strideOf(out.width);
  out.bits.assign(stride * static_cast<size_t>(out.height), 0);
  const auto put = [&](int32_t dx, int32_t dy) {
    for (int32_t y = 0; y < glyph.height; ++y) {
      const uint8_t* row = glyph.bits.data() + in * static_cast<size_t>(y);
      uint8_t* to = out.bits.data() + stride * static_cast<size_t>(y + dy);
      for (int32_t x = 0; x < glyph.width; ++x) {
        if ((row[x / 8] & (0x80 >> (x % 8))) == 0) continue;
        const int32_t tx = x + dx;
        to[tx / 8] = static_cast<uint8_t>(to[tx / 8] | (0x80 >> (tx % 8)));
      }
    }
  };
  put(2 * n, 1);
  for (int32_t k = 1; k <= n; ++k) {
    for (const int32_t x : {2 * n + 2 * k, 2 * n - 2 * k}) {
      put(x, 0);
      put(x, 2);
    }
  }
  return out;
}

}  // namespace folvex
