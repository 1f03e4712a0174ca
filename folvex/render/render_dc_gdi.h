// The renderer's drawing-context interface over a real drawing context of
// the platform (vd::gdi): what PdfRenderPage draws on outside the tests.
#pragma once

#include <memory>

#include "folvex/render/render_dc.h"
#include "platform/gdi/gdi.h"

namespace folvex {

// One object stands for one DC and adds no drawing state of its own, so other code that draws on
// the same handle sees, and can change, the same modes, clip and selection. Results are mostly
// GDI's own, with 0, false or nullptr for failure.
class PdfGdiRenderDc final : public PdfRenderDc {
 public:
  // The caller's DC: used, never deleted.
  static std::unique_ptr<PdfGdiRenderDc> Borrow(vd::gdi::HDC dc);
  // A DC this object deletes when it goes (memory DCs it made).
  static std::unique_ptr<PdfGdiRenderDc> Own(vd::gdi::HDC dc);
  // Deletes at most the DC. Bitmaps, pens, brushes and fonts made through this object outlive it
  // and still need DeleteObject.
  ~PdfGdiRenderDc() override;
  // A copy of an owning object would delete the same DC twice.
  PdfGdiRenderDc(const PdfGdiRenderDc&) = delete;
  PdfGdiRenderDc& operator=(const PdfGdiRenderDc&) = delete;

  // Lends the handle without giving it up; an owned one is valid only as long as this object
  // lives.
  vd::gdi::HDC handle() const { return dc_; }

  // Returns the saved level, counted from 1, or 0 on failure. RestoreDC takes that level, or a
  // negative number counted back from the latest save, which is -1.
  int SaveDC() override;
  bool RestoreDC(int level) override;
  bool SetWorldTransform(const PdfMatrix& m) override;
  bool GetWorldTransform(PdfMatrix* m) override;
  // This and the next two return the mode they replace, so that a caller can put it back.
  int SetGraphicsMode(int mode) override;
  int SetBkMode(int mode) override;
  int SetMapMode(int mode) override;
  int GetMapMode() override;
  bool SetWindowOrgEx(int32_t x, int32_t y, PdfPoint* old) override;
  bool SetViewportOrgEx(int32_t x, int32_t y, PdfPoint* old) override;
  // GDI heeds the extents only in the isotropic and anisotropic map modes, so SetMapMode comes
  // first. Window over viewport gives the scale: 2000 over 100 makes 20 logical units a pixel.
  bool SetWindowExtEx(int32_t cx, int32_t cy, PdfSize* old) override;
  bool SetViewportExtEx(int32_t cx, int32_t cy, PdfSize* old) override;
  bool GetWindowOrgEx(PdfPoint* out) override;
  bool GetViewportOrgEx(PdfPoint* out) override;
  bool GetWindowExtEx(PdfSize* out) override;
  bool GetViewportExtEx(PdfSize* out) override;
  int GetDeviceCaps(int index) override;
  int GetClipBox(PdfRect* out) override;
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  uint32_t SelectObject(uint32_t object) override;
  // Works on the handle alone, so any context can delete what another one made. The object must
  // first be selected out, by selecting back the one SelectObject returned.
  bool DeleteObject(uint32_t object) override;
  uint32_t GetStockObject(int which) override;
  std::unique_ptr<PdfRenderDc> CreateCompatibleDC() override;
  uint32_t CreateCompatibleBitmap(int32_t width, int32_t height) override;
  uint32_t CreateDibSection24(int32_t width, int32_t height) override;
  bool FillRect(const PdfRect& rect, uint32_t brush) override;
  // The source must be a PdfGdiRenderDc too; any other fails.
  bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, PdfRenderDc* source, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh, uint32_t rop) override;
  bool MoveToEx(int32_t x, int32_t y, PdfPoint* old) override;
  bool LineTo(int32_t x, int32_t y) override;
  // Starts at the current position, so each curve takes two control points and an end: 6 points
  // make two curves.
  bool PolyBezierTo(std::span<const PdfPoint> points) override;
  bool PolyDraw(std::span<const PdfPoint> points, std::span<const uint8_t> types) override;
  bool Polygon(std::span<const PdfPoint> points) override;
  bool PolyPolygon(std::span<const PdfPoint> points, std::span<const int32_t> counts) override;
  bool CloseFigure() override;
  // Until EndPath, GDI records lines and curves instead of drawing them. EndPath leaves the
  // finished path in the DC for the path calls that follow.
  bool BeginPath() override;
  bool EndPath() override;
  bool FlattenPath() override;
  bool GetPath(std::vector<PdfPoint>* points, std::vector<uint8_t>* types) override;
  bool Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  uint32_t SetPixel(int32_t x, int32_t y, uint32_t color) override;
  uint32_t GetPixel(int32_t x, int32_t y) override;
  bool LPtoDP(std::span<PdfPoint> points) override;
  // The source must be a PdfGdiRenderDc too; any other fails.
  bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, PdfRenderDc* source, int32_t sx, int32_t sy,
              uint32_t rop) override;
  int SetStretchBltMode(int mode) override;
  uint32_t SetBkColor(uint32_t color) override;
  int SetROP2(int rop2) override;
  int32_t CurrentPenWidth() override;
  uint32_t ExtCreatePen(uint32_t style, uint32_t width, uint32_t color, std::span<const uint32_t> dash) override;
  uint32_t CreatePen(int style, int width, uint32_t color) override;
  uint32_t CreateSolidBrush(uint32_t color) override;
  bool SetMiterLimit(float limit) override;
  int SetPolyFillMode(int mode) override;
  // Stroking, filling or clipping uses the path up, so StrokeAndFillPath is the way to do both
  // with one path. FlattenPath and WidenPath keep a path in the DC, changed.
  bool StrokePath() override;
  bool FillPath() override;
  bool StrokeAndFillPath() override;
  bool WidenPath() override;
  bool SelectClipPath(int mode) override;
  int StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t sw,
                    int32_t sh, std::span<const uint8_t> bits, const PdfDib& dib, uint32_t rop) override;
  uint32_t CreateFontIndirect(const PdfLogFont& font) override;
  bool GetTextMetrics(PdfTextMetric* out) override;
  bool GetTextExtentPoint32(std::u16string_view text, PdfSize* out) override;
  bool GetGlyphIndices(std::u16string_view text, std::vector<uint16_t>* out) override;
  bool GetGlyphBitmap(char16_t value, uint32_t options, const std::array<double, 4>& matrix,
                      PdfGlyphBitmap* out) override;
  uint32_t SetTextColor(uint32_t color) override;
  uint32_t SetTextAlign(uint32_t align) override;
  bool ExtTextOut(int32_t x, int32_t y, uint32_t options, std::u16string_view text,
                  std::span<const int32_t> dx) override;
  bool ExtTextOutA(int32_t x, int32_t y, uint32_t options, std::string_view bytes,
                   std::span<const int32_t> dx) override;
  std::shared_ptr<const void> AddMemoryFont(std::string_view faceName, std::vector<uint8_t> program) override;
  std::vector<std::string> TrueTypeFamilies() override;

 private:
  // Private so that objects come from Borrow or Own, which refuse a null handle.
  PdfGdiRenderDc(vd::gdi::HDC dc, bool owned) : dc_(dc), owned_(owned) {}
  vd::gdi::HDC dc_;
  // Set for good at construction; true makes the destructor delete dc_.
  bool owned_;
};

}  // namespace folvex
