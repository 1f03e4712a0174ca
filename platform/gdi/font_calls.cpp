// Fonts and text output: CreateFontIndirectA, text metrics and extents,
// ExtTextOut/TextOut. Glyph outlines go through the DC's transform like any
// path: inside a path bracket they are added to the path, outside they are
// filled (winding rule) in the text colour through the ROP2 and the clip.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/raster_cairo.h"
#include "platform/text_codec.h"

namespace vd::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Synthetic italic leans glyphs by this much (x per unit of y).
constexpr double kItalicShear = 0.2;
// Synthetic bold widens outlines by this part of the em.
constexpr double kBoldStrength = 1.0 / 36;

// How a font lays text out in logical units.
struct Layout {
  const FontFace* face = nullptr;
  double scaleX = 0, scaleY = 0;  // logical units per font unit
  DPoint dir{1, 0};               // the baseline's direction
  DPoint glyphX{1, 0}, glyphUp{0, -1};  // a glyph's axes (y down: up is -y)
  double ascent = 0, descent = 0;       // logical, both positive below/above the baseline
};

Layout LayoutOf(const FontObj& font, const DcState& state) {
  Layout l;
  l.face = font.face.get();
  if (!l.face) return l;
  const FaceMetrics& m = l.face->Metrics();
  const double cell = static_cast<double>(m.ascender - m.descender);
  const LONG h = font.log.lfHeight;
  double em = 16;
  if (h < 0) em = -static_cast<double>(h);
  else if (h > 0) em = h * m.unitsPerEm / cell;
  l.scaleY = em / m.unitsPerEm;
  l.scaleX = font.log.lfWidth != 0 && m.avgCharWidth > 0 ? std::abs(static_cast<double>(font.log.lfWidth)) / m.avgCharWidth
                                                         : l.scaleY;
  auto unit = [](LONG tenths) {
    const double a = tenths / 10.0 * kPi / 180.0;
    return DPoint{std::cos(a), -std::sin(a)};
  };
  l.dir = unit(font.log.lfEscapement);
  // Compatible mode turns glyphs with the baseline; advanced mode by the
  // orientation.
  l.glyphX = state.graphicsMode == GM_ADVANCED ? unit(font.log.lfOrientation) : l.dir;
  l.glyphUp = {l.glyphX.y, -l.glyphX.x};
  l.ascent = m.ascender * l.scaleY;
  l.descent = -m.descender * l.scaleY;
  return l;
}

// Full-width characters, which a vertical face stands upright.
bool StandsUpright(char16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// CP1252's bytes 0x80..0x9F (0: unassigned, shown as the byte itself).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

// Bytes to UTF-16 by the font's charset: CP932 for Shift-JIS, 0xF000 + byte
// for symbol fonts, CP1252 otherwise.
std::u16string WidenBytes(std::string_view bytes, BYTE charSet) {
  std::u16string out;
  if (charSet == SHIFTJIS_CHARSET) {
    if (auto utf8 = platform::Cp932ToUtf8(bytes)) return platform::Utf8ToUtf16(*utf8);
  }
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<uint8_t>(b);
    if (charSet == SYMBOL_CHARSET) out.push_back(static_cast<char16_t>(0xF000 | u));
    else if (u >= 0x80 && u < 0xA0 && kCp1252High[u - 0x80] != 0) out.push_back(kCp1252High[u - 0x80]);
    else out.push_back(u);
  }
  return out;
}

struct Glyphs {
  std::vector<uint32_t> ids;
  std::vector<bool> upright;
  std::vector<double> advances;  // logical, along the baseline
  double total = 0;
};

Glyphs GlyphsOf(const FontObj& font, const Layout& l, std::u16string_view text, UINT options, const int* dx) {
  Glyphs g;
  g.ids.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool byIndex = (options & ETO_GLYPH_INDEX) != 0;
    g.upright.push_back(font.vertical && (byIndex || StandsUpright(c)));
    // An upright character takes its vertical form where the face has one.
    const uint32_t form = g.upright.back() && !byIndex ? l.face->VerticalGlyphOfChar(c) : 0;
    g.ids.push_back(byIndex ? c : form != 0 ? form : l.face->GlyphOfChar(c));
    double advance = 0;
    if (dx) {
      advance = dx[i];
    } else if (g.upright.back()) {
      advance = std::lround(l.ascent + l.descent);
    } else {
      advance = static_cast<double>(std::lround(l.face->Advance(g.ids.back()) * l.scaleX));
    }
    g.advances.push_back(advance);
    g.total += advance;
  }
  return g;
}

// Each glyph's transform from font units (y up) to device pixels, the
// run's baseline starting at origin, handed to use(i, transform); stops
// when use gives false.
template <typename Use>
bool EachGlyph(const FontObj& font, const Layout& l, const Glyphs& g, DPoint origin, const Affine& toDevice,
               Use&& use) {
  const FaceMetrics& m = l.face->Metrics();
  const double shear = font.italicSynth ? kItalicShear : 0;
  DPoint pen = origin;
  for (size_t i = 0; i < g.ids.size(); ++i) {
    // Font units (y up) to logical units at the pen.
    Affine glyph{l.scaleX * l.glyphX.x, l.scaleX * l.glyphX.y, l.scaleY * (l.glyphUp.x + shear * l.glyphX.x),
                 l.scaleY * (l.glyphUp.y + shear * l.glyphX.y), pen.x, pen.y};
    if (g.upright[i]) {
      // Turned a quarter back, its em box filling the turned run's cell.
      const Affine turn{0, 1, -1, 0, static_cast<double>(m.ascender), static_cast<double>(m.descender)};
      glyph = turn.Then(glyph);
    }
    if (!use(i, glyph.Then(toDevice))) return false;
    pen.x += g.advances[i] * l.dir.x;
    pen.y += g.advances[i] * l.dir.y;
  }
  return true;
}

// The device path of the glyphs with their baseline starting at origin.
bool GlyphPath(const FontObj& font, const Layout& l, const Glyphs& g, DPoint origin, const Affine& toDevice,
               DevicePath* out) {
  const double embolden = font.boldSynth ? l.face->Metrics().unitsPerEm * kBoldStrength : 0;
  return EachGlyph(font, l, g, origin, toDevice, [&](size_t i, const Affine& toPixels) {
    return font.face->AppendOutline(g.ids[i], toPixels, embolden, out) || out->size() < kMaxPathPoints;
  });
}

// A glyph rasterised at its device origin (whole pixels).
struct PlacedGlyph {
  std::shared_ptr<const GlyphCoverage> coverage;  // never null
  POINT origin{};
};

// The glyphs rasterised for text output with their baseline starting at
// origin; false when one cannot be (its outline is filled instead).
bool GlyphBitmaps(const FontObj& font, const Layout& l, const Glyphs& g, DPoint origin, const Affine& toDevice,
                  GlyphSmoothing smoothing, std::vector<PlacedGlyph>* out) {
  const double unitsPerEm = l.face->Metrics().unitsPerEm;
  return EachGlyph(font, l, g, origin, toDevice, [&](size_t i, const Affine& t) {
    // The em along the glyph's up axis; the rest of the transform goes to
    // the rasteriser as a matrix with y up (the device's y runs down).
    const double em = std::hypot(t.m21, t.m22) * unitsPerEm;
    if (!(em >= 1 && em <= kMaxGlyphBitmapEm)) return false;
    GlyphRequest r;
    r.pixelsPerEm = em;
    const double k = unitsPerEm / em;
    r.m[0] = t.m11 * k;
    r.m[1] = -t.m12 * k;
    r.m[2] = t.m21 * k;
    r.m[3] = -t.m22 * k;
    r.emboldenEms = font.boldSynth ? kBoldStrength : 0;
    r.smoothing = smoothing;
    // Hints fit stems to the pixel grid, so they apply only where the
    // glyph's axes are the device's (upright, unmirrored text).
    r.hinted = std::fabs(r.m[1]) < 1e-9 && std::fabs(r.m[2]) < 1e-9 && r.m[0] > 0 && r.m[3] > 0;
    PlacedGlyph p;
    p.coverage = font.face->Coverage(g.ids[i], r);
    if (!p.coverage) return false;
    const DPoint at = t.Apply(0, 0);
    if (!(std::fabs(at.x) < 1.0e9 && std::fabs(at.y) < 1.0e9)) return false;
    p.origin = {static_cast<LONG>(std::lround(at.x)), static_cast<LONG>(std::lround(at.y))};
    if (!p.coverage->alpha.empty()) out->push_back(std::move(p));
    return true;
  });
}

// Paints rasterised glyphs in the text colour within limit (and within
// clipRect when given): grey levels blended where smoothing is grey.
void PaintGlyphs(DcObj& dc, const std::vector<PlacedGlyph>& glyphs, const RECT& limit, const Region* clipRect,
                 GlyphSmoothing smoothing) {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const auto boxOf = [](const PlacedGlyph& p) {
    const GlyphCoverage& c = *p.coverage;
    const int64_t left = int64_t{p.origin.x} + c.left, top = int64_t{p.origin.y} - c.top;
    return RECT{static_cast<LONG>(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
                static_cast<LONG>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)),
                static_cast<LONG>(std::clamp<int64_t>(left + c.width, INT32_MIN / 2, INT32_MAX / 2)),
                static_cast<LONG>(std::clamp<int64_t>(top + c.height, INT32_MIN / 2, INT32_MAX / 2))};
  };
  for (const PlacedGlyph& p : glyphs) {
    const RECT r = boxOf(p);
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  }
  box = IntersectRects(box, limit);
  if (clipRect) box = IntersectRects(box, clipRect->Box());
  if (RectEmpty(box)) return;
  BorrowedMask mask = dc.maskScratch.Borrow(box);
  uint8_t* cells = mask.Cells();
  for (const PlacedGlyph& p : glyphs) {
    const GlyphCoverage& c = *p.coverage;
    const RECT r = IntersectRects(boxOf(p), box);
    for (LONG y = r.top; y < r.bottom; ++y) {
      const uint8_t* from = c.alpha.data() + static_cast<size_t>(y - (p.origin.y - c.top)) * static_cast<size_t>(c.width);
      uint8_t* to = cells + static_cast<size_t>(y - box.top) * mask.Stride();
      if (!clipRect) {
        // A plain loop the compiler turns into wide maxima.
        uint8_t* __restrict out = to + (r.left - box.left);
        const uint8_t* __restrict in = from + (r.left - (p.origin.x + c.left));
        for (LONG i = 0; i < r.right - r.left; ++i) out[i] = std::max(out[i], in[i]);
        continue;
      }
      for (LONG x = r.left; x < r.right; ++x) {
        const uint8_t a = from[x - (p.origin.x + c.left)];
        if (a != 0 && !clipRect->Contains(x, y)) continue;
        uint8_t& cell = to[x - box.left];
        cell = std::max(cell, a);
      }
    }
  }
  for (LONG y = box.top; y < box.bottom; ++y) mask.LimitSearch(y, box.left, box.right);
  PaintCoverage(dc, mask, dc.state.textColor, smoothing == GlyphSmoothing::kGrey);
}

// The em a font comes out at on the device, in pixels.
double DeviceEm(const Layout& l, const FaceMetrics& m, const Affine& toDevice) {
  return l.scaleY * m.unitsPerEm * std::sqrt(std::abs(toDevice.Determinant()));
}

DevicePath RectPath(const Affine& t, const RECT& r) {
  auto p = [&](LONG x, LONG y, BYTE type) {
    const DPoint d = t.Apply(x, y);
    return PathPoint{d.x, d.y, type};
  };
  return {p(r.left, r.top, PT_MOVETO), p(r.right, r.top, PT_LINETO), p(r.right, r.bottom, PT_LINETO),
          p(r.left, r.bottom, PT_LINETO | PT_CLOSEFIGURE)};
}

BOOL TextOutCommon(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u16string_view text, const int* dx) {
  auto dc = Find<DcObj>(hdc);
  if (!dc || text.size() > kMaxTextCallChars) return FALSE;
  DcState& s = dc->state;
  const auto font = DcFont(s);
  const Layout l = LayoutOf(*font, s);
  const Affine toDevice = LogicalToDevice(s);
  if (!toDevice.IsFinite()) return FALSE;
  if (!l.face) return text.empty() ? TRUE : FALSE;
  if (DeviceEm(l, l.face->Metrics(), toDevice) > kMaxEmPixels) return FALSE;
  const Glyphs g = GlyphsOf(*font, l, text, options, dx);

  // The reference point by the alignment.
  DPoint origin{static_cast<double>(x), static_cast<double>(y)};
  if (s.textAlign & TA_UPDATECP) origin = {static_cast<double>(s.current.x), static_cast<double>(s.current.y)};
  const UINT vertical = s.textAlign & TA_BASELINE;
  const double down = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -l.descent : l.ascent;
  origin.x -= down * l.glyphUp.x;
  origin.y -= down * l.glyphUp.y;
  const UINT horizontal = s.textAlign & TA_CENTER;
  const double back = horizontal == TA_RIGHT ? g.total : horizontal == TA_CENTER ? g.total / 2 : 0;
  origin.x -= back * l.dir.x;
  origin.y -= back * l.dir.y;

  // Text drawn on pixels is rasterised glyph by glyph as the system's
  // font rasteriser does: hinted, with dropout control; smoothed with grey
  // levels on 24- and 32-bit screen surfaces, black and white on 1-bit
  // surfaces and on printers (whose dots are small enough). Text into a
  // path, or glyphs past the rasteriser's bounds, are outlines.
  const BitmapObj* target = DcTarget(*dc);
  const GlyphSmoothing smoothing = target != nullptr && target->bitCount >= 24 && dc->caps.technology != DT_RASPRINTER
                                       ? GlyphSmoothing::kGrey
                                       : GlyphSmoothing::kMono;
  std::vector<PlacedGlyph> bitmaps;
  DevicePath glyphs;
  const bool rasterised = s.pathPhase != DcState::PathPhase::Open &&
                          GlyphBitmaps(*font, l, g, origin, toDevice, smoothing, &bitmaps);
  if (!rasterised && !GlyphPath(*font, l, g, origin, toDevice, &glyphs)) return FALSE;
  if (s.textAlign & TA_UPDATECP) {
    s.current.x = static_cast<LONG>(std::lround(ClampCoordinate(origin.x + (back + g.total) * l.dir.x, 2.0e9)));
    s.current.y = static_cast<LONG>(std::lround(ClampCoordinate(origin.y + (back + g.total) * l.dir.y, 2.0e9)));
  }

  if (s.pathPhase == DcState::PathPhase::Open) {
    if (s.path.size() + glyphs.size() > kMaxPathPoints) return FALSE;
    s.path.insert(s.path.end(), glyphs.begin(), glyphs.end());
    s.figureOpen = false;
    return TRUE;
  }
  RECT limit = PaintLimit(*dc);
  Region clipRect;
  const bool clipped = rect && (options & ETO_CLIPPED);
  if (rect && (options & (ETO_CLIPPED | ETO_OPAQUE))) clipRect = RasterFill(RectPath(toDevice, *rect), WINDING, limit);
  if (rect && (options & ETO_OPAQUE)) PaintWithColor(*dc, clipRect, s.bkColor);
  if (s.bkMode == OPAQUE && !g.ids.empty()) {
    // The text's cells, in the background colour.
    const DPoint top{origin.x + l.ascent * l.glyphUp.x, origin.y + l.ascent * l.glyphUp.y};
    const DPoint bottom{origin.x - l.descent * l.glyphUp.x, origin.y - l.descent * l.glyphUp.y};
    auto at = [&](DPoint p, double along, BYTE type) {
      const DPoint d = toDevice.Apply(p.x + along * l.dir.x, p.y + along * l.dir.y);
      return PathPoint{d.x, d.y, type};
    };
    const DevicePath cells{at(top, 0, PT_MOVETO), at(top, g.total, PT_LINETO), at(bottom, g.total, PT_LINETO),
                           at(bottom, 0, PT_LINETO | PT_CLOSEFIGURE)};
    Region r = RasterFill(cells, WINDING, limit);
    if (clipped) r = Region::Combine(r, clipRect, RGN_AND);
    PaintWithColor(*dc, r, s.bkColor);
  }
  if (rasterised) {
    PaintGlyphs(*dc, bitmaps, limit, clipped ? &clipRect : nullptr, smoothing);
    return TRUE;
  }
  Region ink = RasterFill(glyphs, WINDING, limit);
  if (clipped) ink = Region::Combine(ink, clipRect, RGN_AND);
  PaintWithColor(*dc, ink, s.textColor);
  return TRUE;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* log) {
  if (CallFails("CreateFontIndirectA", log ? log->lfHeight : 0, log ? log->lfWidth : 0,
                log ? log->lfEscapement : 0, log ? log->lfWeight : 0)) {
    return kNoHandle;
  }
  if (!log) return kNoHandle;
  return Add(ResolveFont(*log));
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* out) {
  if (CallFails("GetTextMetricsA", hdc)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return FALSE;
  const auto font = DcFont(dc->state);
  const Layout l = LayoutOf(*font, dc->state);
  if (!l.face) return FALSE;
  const FaceMetrics& m = l.face->Metrics();
  TEXTMETRICA tm;
  tm.tmAscent = static_cast<LONG>(std::lround(l.ascent));
  tm.tmDescent = static_cast<LONG>(std::lround(l.descent));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(l.scaleY * m.unitsPerEm)));
  tm.tmExternalLeading = static_cast<LONG>(std::lround(m.lineGap * l.scaleY));
  tm.tmAveCharWidth = static_cast<LONG>(std::lround(m.avgCharWidth * l.scaleX));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(m.maxAdvance * l.scaleX));
  tm.tmWeight = font->boldSynth ? std::max<LONG>(font->log.lfWeight, FW_BOLD) : m.weight;
  tm.tmItalic = (m.italic || font->italicSynth) ? 1 : 0;
  tm.tmCharSet = font->log.lfCharSet;
  // GDI's TMPF_FIXED_PITCH bit means variable pitch.
  tm.tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                          (m.trueType ? TMPF_TRUETYPE : 0) | (font->log.lfPitchAndFamily & 0xF0));
  *out = tm;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* out) {
  if (CallFails("GetTextExtentPoint32W", hdc, count)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out || count < 0 || (count > 0 && !text) || static_cast<size_t>(count) > kMaxTextCallChars) {
    return FALSE;
  }
  const auto font = DcFont(dc->state);
  const Layout l = LayoutOf(*font, dc->state);
  if (!l.face) return FALSE;
  const Glyphs g = GlyphsOf(*font, l, std::u16string_view(text, static_cast<size_t>(count)), 0, nullptr);
  out->cx = static_cast<LONG>(ClampCoordinate(g.total, 2.0e9));
  out->cy = static_cast<LONG>(std::lround(l.ascent + l.descent));
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* out) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  const std::u16string wide = WidenBytes({text, static_cast<size_t>(count)}, DcFont(dc->state)->log.lfCharSet);
  return GetTextExtentPoint32W(hdc, wide.data(), static_cast<int>(wide.size()), out);
}

DWORD GetGlyphIndicesW(HDC hdc, const char16_t* text, int count, uint16_t* out, DWORD flags) {
  if (CallFails("GetGlyphIndicesW", hdc, count)) return GDI_ERROR;
  auto dc = Find<DcObj>(hdc);
  if (!dc || count < 0 || (count > 0 && (!text || !out)) || static_cast<size_t>(count) > kMaxTextCallChars) {
    return GDI_ERROR;
  }
  const auto font = DcFont(dc->state);
  if (!font->face) return GDI_ERROR;
  const uint16_t none = (flags & GGI_MARK_NONEXISTING_GLYPHS) != 0 ? 0xFFFF : 0;
  for (int i = 0; i < count; ++i) {
    uint32_t glyph = font->vertical ? font->face->VerticalGlyphOfChar(text[i]) : 0;
    if (glyph == 0) glyph = font->face->GlyphOfChar(text[i]);
    out[i] = glyph != 0 && glyph <= 0xFFFF ? static_cast<uint16_t>(glyph) : none;
  }
  return static_cast<DWORD>(count);
}

DWORD GetGlyphOutlineW(HDC hdc, UINT glyph, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                       const MAT2* matrix) {
  if (CallFails("GetGlyphOutlineW", hdc, glyph, format, size)) return GDI_ERROR;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !metrics || !matrix || (format & ~GGO_GLYPH_INDEX) != GGO_BITMAP) return GDI_ERROR;
  const auto font = DcFont(dc->state);
  if (!font->face) return GDI_ERROR;
  const Layout l = LayoutOf(*font, dc->state);
  // The em in device pixels: the font's logical em through the mapping.
  const DcState& st = dc->state;
  const double ky = st.mapMode == MM_TEXT || st.windowExt.cy == 0
                        ? 1.0
                        : std::fabs(static_cast<double>(st.viewportExt.cy) / st.windowExt.cy);
  const double em = l.scaleY * l.face->Metrics().unitsPerEm * ky;
  const auto fixed = [](const FIXED& f) { return f.value + f.fract / 65536.0; };
  // A squeezed font narrows the glyph before the caller's matrix.
  const double squeeze = l.scaleY > 0 ? l.scaleX / l.scaleY : 1;
  // Synthetic italic leans the glyph before the caller's matrix, as text output does.
  const double shear = font->italicSynth ? kItalicShear : 0;
  const double m11 = fixed(matrix->eM11) * squeeze, m12 = fixed(matrix->eM12) * squeeze;
  const double m[4] = {m11, m12, fixed(matrix->eM21) + shear * m11, fixed(matrix->eM22) + shear * m12};
  const uint32_t id = (format & GGO_GLYPH_INDEX) != 0 ? glyph : font->face->GlyphOfChar(glyph);
  MonoGlyph mono;
  if (!font->face->RenderMono(id, em, m, font->boldSynth ? kBoldStrength : 0, &mono)) return GDI_ERROR;
  metrics->gmBlackBoxX = static_cast<UINT>(std::max(mono.width, 1));
  metrics->gmBlackBoxY = static_cast<UINT>(std::max(mono.height, 1));
  metrics->gmptGlyphOrigin = POINT{mono.left, mono.top};
  const auto needed = static_cast<DWORD>(mono.bits.size());
  if (buffer == nullptr) return needed;
  if (size < needed) return GDI_ERROR;
  std::copy(mono.bits.begin(), mono.bits.end(), static_cast<uint8_t*>(buffer));
  return needed;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const int* dx) {
  if (CallFails("ExtTextOutW", hdc, x, y, options, count)) return FALSE;
  if (count > 0 && !text) return FALSE;
  return TextOutCommon(hdc, x, y, options, rect, std::u16string_view(text, count), dx);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx) {
  if (CallFails("ExtTextOutA", hdc, x, y, options, count)) return FALSE;
  if (count > 0 && !text) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  const std::string_view bytes(text, count);
  if (options & ETO_GLYPH_INDEX) {
    const std::u16string ids(bytes.begin(), bytes.end());
    return TextOutCommon(hdc, x, y, options, rect, ids, dx);
  }
  const std::u16string wide = WidenBytes(bytes, DcFont(dc->state)->log.lfCharSet);
  // A double-byte character takes the first of its two dx entries, as in GDI.
  if (dx && wide.size() != count) {
    std::vector<int> merged;
    for (size_t i = 0; i < count && merged.size() < wide.size(); ++i) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      int sum = dx[i];
      if (lead && i + 1 < count) sum += dx[++i];
      merged.push_back(sum);
    }
    merged.resize(wide.size(), 0);
    return TextOutCommon(hdc, x, y, options, rect, wide, merged.data());
  }
  return TextOutCommon(hdc, x, y, options, rect, wide, dx);
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

}  // namespace vd::gdi
