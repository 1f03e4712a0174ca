// The drawing context the renderer's spine talks to: the GDI-shaped calls it
// makes, with the Windows names, records and numbers. The drawing context
// over cairo implements it, and so does the recording one of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/render_math.h"

namespace folvex {

struct PdfSize {
  int32_t cx = 0, cy = 0;
  bool operator==(const PdfSize&) const = default;
};

// Mapping modes, graphics modes, background modes.
inline constexpr int kPdfMmText = 1, kPdfMmAnisotropic = 8;
inline constexpr int kPdfGmAdvanced = 2;
inline constexpr int kPdfBkTransparent = 1;

// GetDeviceCaps indices, and the technology of a raster printer.
enum PdfDeviceCap : int {
  kPdfCapTechnology = 2,
  kPdfCapHorzRes = 8,
  kPdfCapVertRes = 10,
  kPdfCapBitsPixel = 12,
  kPdfCapNumColors = 24,
  kPdfCapRasterCaps = 38,
  kPdfCapLogPixelsX = 88,
  kPdfCapLogPixelsY = 90,
};
inline constexpr int kPdfDtRasPrinter = 2;

// GetClipBox results.
inline constexpr int kPdfNullRegion = 1, kPdfSimpleRegion = 2, kPdfComplexRegion = 3;

// Stock objects and raster operations.
inline constexpr int kPdfWhiteBrush = 0, kPdfLightGrayBrush = 1, kPdfBlackBrush = 4;
inline constexpr uint32_t kPdfSrcCopy = 0x00CC0020, kPdfSrcAnd = 0x008800C6;
inline constexpr uint32_t kPdfSrcPaint = 0x00EE0086, kPdfSrcInvert = 0x00660046, kPdfMergePaint = 0x00BB0226;
// The brush where the source is black, the destination where it is white.
inline constexpr uint32_t kPdfPsdPxax = 0x00B8074A;
inline constexpr uint32_t kPdfClrInvalid = 0xFFFFFFFF;
inline constexpr int kPdfColorOnColor = 3, kPdfHalftone = 4;
inline constexpr int kPdfR2MaskPen = 9, kPdfR2CopyPen = 13;

// A device-independent bitmap's header and palette: rows of bitCount (1, 4,
// 8 or 24) bits padded to four bytes, top-down when height is negative;
// palette entries are 0x00RRGGBB.
struct PdfDib {
  int32_t width = 0, height = 0;
  uint16_t bitCount = 0;
  uint32_t colorsUsed = 0;  // 0: the whole 2^bitCount palette
  std::array<uint32_t, 256> palette{};
};

struct PdfLogFont;

// Text metrics of the selected font (TEXTMETRIC's fields the text needs),
// in logical units.
struct PdfTextMetric {
  int32_t height = 0, ascent = 0, descent = 0, aveCharWidth = 0, maxCharWidth = 0, weight = 0;
  uint8_t italic = 0, pitchAndFamily = 0, charSet = 0;
};
inline constexpr uint8_t kPdfTmpfTrueType = 4;
inline constexpr uint32_t kPdfTaBaseline = 24, kPdfGdiError = 0xFFFFFFFF;
inline constexpr uint32_t kPdfEtoGlyphIndex = 0x10;

// A glyph rendered one bit a pixel: its black box, rows top first padded
// to four bytes (1: ink), and the box's top-left corner from the glyph
// origin in device pixels (x right, y up). An inkless glyph has no box.
struct PdfGlyphBitmap {
  int32_t width = 0, height = 0, left = 0, top = 0;
  std::vector<uint8_t> bits;
};

class PdfRenderDc {
 public:
  virtual ~PdfRenderDc() = default;

  // The whole state: clip, transform, mapping, selected objects, modes.
  // SaveDC returns the saved level (0 on failure); RestoreDC(-1) the last.
  virtual int SaveDC() = 0;
  virtual bool RestoreDC(int level) = 0;

  virtual bool SetWorldTransform(const PdfMatrix& m) = 0;
  virtual bool GetWorldTransform(PdfMatrix* m) = 0;
  virtual int SetGraphicsMode(int mode) = 0;  // the previous mode, 0 on failure
  virtual int SetBkMode(int mode) = 0;

  // Mapping: the previous value where asked for.
  virtual int SetMapMode(int mode) = 0;  // the previous mode, 0 on failure
  virtual int GetMapMode() = 0;
  virtual bool SetWindowOrgEx(int32_t x, int32_t y, PdfPoint* old) = 0;
  virtual bool SetViewportOrgEx(int32_t x, int32_t y, PdfPoint* old) = 0;
  virtual bool SetWindowExtEx(int32_t cx, int32_t cy, PdfSize* old) = 0;
  virtual bool SetViewportExtEx(int32_t cx, int32_t cy, PdfSize* old) = 0;
  virtual bool GetWindowOrgEx(PdfPoint* out) = 0;
  virtual bool GetViewportOrgEx(PdfPoint* out) = 0;
  virtual bool GetWindowExtEx(PdfSize* out) = 0;
  virtual bool GetViewportExtEx(PdfSize* out) = 0;

  virtual int GetDeviceCaps(int index) = 0;
  // The clip box in logical units; a region kind (0 on failure).
  virtual int GetClipBox(PdfRect* out) = 0;
  virtual int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;

  // GDI objects by their 32-bit handles: the previous object of that kind.
  virtual uint32_t SelectObject(uint32_t object) = 0;
  virtual bool DeleteObject(uint32_t object) = 0;
  virtual uint32_t GetStockObject(int which) = 0;

  // Pens, brushes and the painting of a finished path. A context that does
  // not paint keeps the default bodies (each call fails and does nothing).
  // dash: a user style's dash and gap lengths in logical units.
  virtual uint32_t ExtCreatePen(uint32_t /*style*/, uint32_t /*width*/, uint32_t /*color*/,
                                std::span<const uint32_t> /*dash*/) {
    return 0;
  }
  virtual uint32_t CreatePen(int /*style*/, int /*width*/, uint32_t /*color*/) { return 0; }
  virtual uint32_t CreateSolidBrush(uint32_t /*color*/) { return 0; }
  virtual bool SetMiterLimit(float /*limit*/) { return false; }
  virtual int SetPolyFillMode(int /*mode*/) { return 0; }  // the previous mode
  virtual bool StrokePath() { return false; }
  virtual bool FillPath() { return false; }
  virtual bool StrokeAndFillPath() { return false; }
  virtual bool WidenPath() { return false; }
  virtual bool SelectClipPath(int /*mode*/) { return false; }

  // Memory drawing contexts and their bitmaps (0 on failure).
  virtual std::unique_ptr<PdfRenderDc> CreateCompatibleDC() = 0;
  virtual uint32_t CreateCompatibleBitmap(int32_t width, int32_t height) = 0;
  virtual uint32_t CreateDibSection24(int32_t width, int32_t height) = 0;
  virtual bool FillRect(const PdfRect& rect, uint32_t brush) = 0;
  virtual bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, PdfRenderDc* source, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, uint32_t rop) = 0;

  // Lines, curves, shapes and paths in logical units, and the calls the
  // output layer's fallbacks make. A context that does not draw keeps the
  // default bodies (each call fails and does nothing).
  virtual bool MoveToEx(int32_t, int32_t, PdfPoint*) { return false; }
  virtual bool LineTo(int32_t, int32_t) { return false; }
  virtual bool PolyBezierTo(std::span<const PdfPoint>) { return false; }
  virtual bool PolyDraw(std::span<const PdfPoint>, std::span<const uint8_t>) { return false; }
  virtual bool Polygon(std::span<const PdfPoint>) { return false; }
  // Polygons of counts[k] points each, one after the other in points.
  virtual bool PolyPolygon(std::span<const PdfPoint>, std::span<const int32_t>) { return false; }
  virtual bool CloseFigure() { return false; }
  virtual bool BeginPath() { return false; }
  virtual bool EndPath() { return false; }
  virtual bool FlattenPath() { return false; }
  // The path's points (logical) and types; false without a finished path.
  virtual bool GetPath(std::vector<PdfPoint>*, std::vector<uint8_t>*) { return false; }
  virtual bool Rectangle(int32_t, int32_t, int32_t, int32_t) { return false; }
  virtual bool Ellipse(int32_t, int32_t, int32_t, int32_t) { return false; }
  // The colour set, or kPdfClrInvalid.
  virtual uint32_t SetPixel(int32_t, int32_t, uint32_t) { return kPdfClrInvalid; }
  virtual uint32_t GetPixel(int32_t, int32_t) { return kPdfClrInvalid; }
  virtual bool LPtoDP(std::span<PdfPoint>) { return false; }
  virtual bool BitBlt(int32_t, int32_t, int32_t, int32_t, PdfRenderDc*, int32_t, int32_t, uint32_t) { return false; }
  virtual int SetStretchBltMode(int) { return 0; }
  virtual uint32_t SetBkColor(uint32_t) { return kPdfClrInvalid; }
  // The binary raster operation pens and brushes paint with; the previous
  // one, 0 when the context has none.
  virtual int SetROP2(int) { return 0; }
  // The width of the selected pen (LOGPEN's lopnWidth.x), -1 when unknown.
  virtual int32_t CurrentPenWidth() { return -1; }
  // Stretches the bitmap's source rectangle onto the destination rectangle
  // (logical units) with a raster operation; the scan lines drawn, 0 on
  // failure. bits holds every row the header describes.
  virtual int StretchDIBits(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/, int32_t /*sx*/,
                            int32_t /*sy*/, int32_t /*sw*/, int32_t /*sh*/, std::span<const uint8_t> /*bits*/,
                            const PdfDib& /*dib*/, uint32_t /*rop*/) {
    return 0;
  }

  // ---- fonts and text (the defaults: a context without fonts) ----
  // A font object for the logical font, selected with SelectObject; 0 on failure.
  virtual uint32_t CreateFontIndirect(const PdfLogFont& /*font*/) { return 0; }
  virtual bool GetTextMetrics(PdfTextMetric* /*out*/) { return false; }
  virtual bool GetTextExtentPoint32(std::u16string_view /*text*/, PdfSize* /*out*/) { return false; }
  // GetGlyphIndicesW: the selected font's glyph of each character (0 for
  // none); an "@" face gives the vertical forms.
  virtual bool GetGlyphIndices(std::u16string_view /*text*/, std::vector<uint16_t>* /*out*/) { return false; }
  // GetGlyphOutline's bitmap of a glyph of the selected font at its device
  // size: value a glyph index with kPdfEtoGlyphIndex in options, else a
  // character; matrix the glyph's 2 × 2 map (MAT2's eM11, eM12, eM21,
  // eM22; y up). False when the context makes none.
  virtual bool GetGlyphBitmap(char16_t /*value*/, uint32_t /*options*/, const std::array<double, 4>& /*matrix*/,
                              PdfGlyphBitmap* /*out*/) {
    return false;
  }
  virtual uint32_t SetTextColor(uint32_t /*color*/) { return kPdfClrInvalid; }
  virtual uint32_t SetTextAlign(uint32_t /*align*/) { return kPdfGdiError; }
  // ExtTextOutW at (x, y) in logical units: UTF-16 text, or glyph indices
  // with kPdfEtoGlyphIndex; dx (empty, or one advance per value) in logical
  // units. Inside a path bracket the glyph outlines join the path.
  virtual bool ExtTextOut(int32_t /*x*/, int32_t /*y*/, uint32_t /*options*/, std::u16string_view /*text*/,
                          std::span<const int32_t> /*dx*/) {
    return false;
  }
  // ExtTextOutA: the bytes become characters by the selected font's
  // charset, in the context; dx as for ExtTextOut.
  virtual bool ExtTextOutA(int32_t /*x*/, int32_t /*y*/, uint32_t /*options*/, std::string_view /*bytes*/,
                           std::span<const int32_t> /*dx*/) {
    return false;
  }
  // Makes a font program usable under faceName in this process while the
  // returned token lives; null when the program is refused.
  virtual std::shared_ptr<const void> AddMemoryFont(std::string_view /*faceName*/,
                                                    std::vector<uint8_t> /*program*/) {
    return nullptr;
  }
  // The TrueType families the context offers (EnumFontFamilies).
  virtual std::vector<std::string> TrueTypeFamilies() { return {}; }
};

// A pen, brush or other object made for a while and selected into the
// context: replacing it selects the new one (the context's own object is
// kept from the first), and the end selects the context's own object again
// before the held one is deleted. Holds nothing when making it failed.
class PdfSelectedObject {
 public:
  explicit PdfSelectedObject(PdfRenderDc* dc, uint32_t made = 0) : dc_(dc) { Replace(made); }
  ~PdfSelectedObject() { Replace(0); }
  PdfSelectedObject(const PdfSelectedObject&) = delete;
  PdfSelectedObject& operator=(const PdfSelectedObject&) = delete;

  // Selects `made` in place of the held object and deletes that one; with
  // 0 the context's own object comes back.
  void Replace(uint32_t made) {
    if (made != 0) {
      const uint32_t previous = dc_->SelectObject(made);
      if (held_ == 0) before_ = previous;
    } else if (held_ != 0) {
      dc_->SelectObject(before_);
    }
    if (held_ != 0) dc_->DeleteObject(held_);
    held_ = made;
  }
  explicit operator bool() const { return held_ != 0; }

 private:
  PdfRenderDc* dc_;
  uint32_t held_ = 0, before_ = 0;
};

}  // namespace folvex
