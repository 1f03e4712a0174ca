/*
 * Forwards the renderer's drawing calls to one platform drawing context, turning the renderer's
 * points, rectangles, matrices, fonts and bitmap descriptions into GDI's records on the way in and
 * results back on the way out. Mapping, transform, clip, selected objects and the current path
 * live in the DC itself, so each call acts on what earlier calls left there, and SaveDC with
 * RestoreDC brackets temporary changes. Arguments that GDI would take on trust, such as array
 * lengths that must agree, are checked before several of the calls. Pixels are copied between two
 * contexts of this class, and a memory context made here comes back as an object that owns its DC.
 */
#include "folvex/render/render_dc_gdi.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "folvex/render/render_gstate.h"

namespace folvex {

namespace gdi = vd::gdi;

// A null handle gives no object, here and in Own, so a PdfGdiRenderDc always has a handle and its
// methods don't test dc_. The constructor is private, which rules out make_unique.
std::unique_ptr<PdfGdiRenderDc> PdfGdiRenderDc::Borrow(gdi::HDC dc) {
  if (dc == gdi::kNoHandle) return nullptr;
  return std::unique_ptr<PdfGdiRenderDc>(new PdfGdiRenderDc(dc, false));
}

std::unique_ptr<PdfGdiRenderDc> PdfGdiRenderDc::Own(gdi::HDC dc) {
  if (dc == gdi::kNoHandle) return nullptr;
  return std::unique_ptr<PdfGdiRenderDc>(new PdfGdiRenderDc(dc, true));
}

PdfGdiRenderDc::~PdfGdiRenderDc() {
  if (owned_) gdi::DeleteDC(dc_);
}

int PdfGdiRenderDc::SaveDC() { return gdi::SaveDC(dc_); }
bool PdfGdiRenderDc::RestoreDC(int level) { return gdi::RestoreDC(dc_, level); }

// GDI accepts a transform only in the advanced graphics mode, so SetGraphicsMode comes first. In
// XFORM's order x' = a*x + c*y + e and y' = b*x + d*y + f, so {1, 0, 0, 1, 100, 0} moves x by 100
// logical units and leaves y alone.
bool PdfGdiRenderDc::SetWorldTransform(const PdfMatrix& m) {
  const gdi::XFORM x{m.a, m.b, m.c, m.d, m.e, m.f};
  return gdi::SetWorldTransform(dc_, &x);
}

bool PdfGdiRenderDc::GetWorldTransform(PdfMatrix* m) {
  gdi::XFORM x;
  // m is written only once GDI has answered, so a failure leaves the caller's matrix as it was.
  if (!m || !gdi::GetWorldTransform(dc_, &x)) return false;
  *m = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
  return true;
}

int PdfGdiRenderDc::SetGraphicsMode(int mode) { return gdi::SetGraphicsMode(dc_, mode); }
int PdfGdiRenderDc::SetBkMode(int mode) { return gdi::SetBkMode(dc_, mode); }
int PdfGdiRenderDc::SetMapMode(int mode) { return gdi::SetMapMode(dc_, mode); }
int PdfGdiRenderDc::GetMapMode() { return gdi::GetMapMode(dc_); }

namespace {

// The calls that hand back a previous point or size, in the renderer's records.
template <class Set>
bool WithOldPoint(PdfPoint* old, Set set) {
  // GDI gets a local to write to, so old may be null, and it keeps its value when the call fails.
  // The size helper below follows the same rule.
  gdi::POINT p;
  if (!set(&p)) return false;
  if (old) *old = {p.x, p.y};
  return true;
}

template <class Set>
bool WithOldSize(PdfSize* old, Set set) {
  gdi::SIZE s;
  if (!set(&s)) return false;
  if (old) *old = {s.cx, s.cy};
  return true;
}

}  // namespace

bool PdfGdiRenderDc::SetWindowOrgEx(int32_t x, int32_t y, PdfPoint* old) {
  return WithOldPoint(old, [&](gdi::POINT* p) { return gdi::SetWindowOrgEx(dc_, x, y, p); });
}
bool PdfGdiRenderDc::SetViewportOrgEx(int32_t x, int32_t y, PdfPoint* old) {
  return WithOldPoint(old, [&](gdi::POINT* p) { return gdi::SetViewportOrgEx(dc_, x, y, p); });
}
bool PdfGdiRenderDc::SetWindowExtEx(int32_t cx, int32_t cy, PdfSize* old) {
  return WithOldSize(old, [&](gdi::SIZE* s) { return gdi::SetWindowExtEx(dc_, cx, cy, s); });
}
bool PdfGdiRenderDc::SetViewportExtEx(int32_t cx, int32_t cy, PdfSize* old) {
  return WithOldSize(old, [&](gdi::SIZE* s) { return gdi::SetViewportExtEx(dc_, cx, cy, s); });
}
// The getters go through the same helper, but a null out is a failure here, found before GDI is
// called, while the setters above accept null and just drop the old value.
bool PdfGdiRenderDc::GetWindowOrgEx(PdfPoint* out) {
  return out && WithOldPoint(out, [&](gdi::POINT* p) { return gdi::GetWindowOrgEx(dc_, p); });
}
bool PdfGdiRenderDc::GetViewportOrgEx(PdfPoint* out) {
  return out && WithOldPoint(out, [&](gdi::POINT* p) { return gdi::GetViewportOrgEx(dc_, p); });
}
bool PdfGdiRenderDc::GetWindowExtEx(PdfSize* out) {
  return out && WithOldSize(out, [&](gdi::SIZE* s) { return gdi::GetWindowExtEx(dc_, s); });
}
bool PdfGdiRenderDc::GetViewportExtEx(PdfSize* out) {
  return out && WithOldSize(out, [&](gdi::SIZE* s) { return gdi::GetViewportExtEx(dc_, s); });
}

int PdfGdiRenderDc::GetDeviceCaps(int index) { return gdi::GetDeviceCaps(dc_, index); }

int PdfGdiRenderDc::GetClipBox(PdfRect* out) {
  gdi::RECT r;
  const int kind = gdi::GetClipBox(dc_, &r);
  // An empty clip is not an error: its kind is returned and the rectangle is still written. On
  // RGN_ERROR, out keeps its old value.
  if (kind != gdi::RGN_ERROR && out) *out = {r.left, r.top, r.right, r.bottom};
  return kind;
}

int PdfGdiRenderDc::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return gdi::IntersectClipRect(dc_, left, top, right, bottom);
}

uint32_t PdfGdiRenderDc::SelectObject(uint32_t object) { return gdi::SelectObject(dc_, object); }
bool PdfGdiRenderDc::DeleteObject(uint32_t object) { return gdi::DeleteObject(object); }
uint32_t PdfGdiRenderDc::GetStockObject(int which) { return gdi::GetStockObject(which); }

// Own turns a failed creation into nullptr; on success the new object deletes the memory DC in its
// destructor.
std::unique_ptr<PdfRenderDc> PdfGdiRenderDc::CreateCompatibleDC() { return Own(gdi::CreateCompatibleDC(dc_)); }

uint32_t PdfGdiRenderDc::CreateCompatibleBitmap(int32_t width, int32_t height) {
  return gdi::CreateCompatibleBitmap(dc_, width, height);
}

uint32_t PdfGdiRenderDc::CreateDibSection24(int32_t width, int32_t height) {
  gdi::BITMAPINFO info;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the renderer's page bitmaps are
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  // With no section handle GDI allocates the pixels itself. Their address, written to bits, is
  // dropped, so drawing reaches the bitmap through its handle, selected into a DC. The caller
  // deletes that handle.
  return gdi::CreateDIBSection(dc_, &info, gdi::DIB_RGB_COLORS, &bits, gdi::kNoHandle, 0);
}

bool PdfGdiRenderDc::FillRect(const PdfRect& rect, uint32_t brush) {
  // GDI leaves out the right and bottom edges: {0, 0, 100, 200} covers x from 0 to 99 and y from 0
  // to 199.
  const gdi::RECT r{rect.left, rect.top, rect.right, rect.bottom};
  return gdi::FillRect(dc_, &r, brush) != 0;
}

bool PdfGdiRenderDc::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, PdfRenderDc* source, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  // Another kind of PdfRenderDc has no dc_ to copy from, so the type is checked at run time. A
  // null source casts to null and fails the same way.
  const auto* from = dynamic_cast<PdfGdiRenderDc*>(source);
  if (!from) return false;
  return gdi::StretchBlt(dc_, x, y, width, height, from->dc_, sx, sy, sw, sh, rop);
}

namespace {

// The renderer's points and GDI's have the same two 32-bit fields.
std::vector<gdi::POINT> ToGdi(std::span<const PdfPoint> points) {
  std::vector<gdi::POINT> out(points.size());
  for (size_t i = 0; i < points.size(); ++i) out[i] = {points[i].x, points[i].y};
  return out;
}

}  // namespace

bool PdfGdiRenderDc::MoveToEx(int32_t x, int32_t y, PdfPoint* old) {
  return WithOldPoint(old, [&](gdi::POINT* p) { return gdi::MoveToEx(dc_, x, y, p); });
}
bool PdfGdiRenderDc::LineTo(int32_t x, int32_t y) { return gdi::LineTo(dc_, x, y); }
bool PdfGdiRenderDc::PolyBezierTo(std::span<const PdfPoint> points) {
  const auto p = ToGdi(points);
  return gdi::PolyBezierTo(dc_, p.data(), static_cast<gdi::DWORD>(p.size()));
}
bool PdfGdiRenderDc::PolyDraw(std::span<const PdfPoint> points, std::span<const uint8_t> types) {
  // GDI reads both arrays by a single count, so with unequal lengths it would run past the shorter
  // one. That count is an int, hence the upper bound.
  if (points.size() != types.size() || points.size() > INT32_MAX) return false;
  const auto p = ToGdi(points);
  return gdi::PolyDraw(dc_, p.data(), types.data(), static_cast<int>(p.size()));
}
bool PdfGdiRenderDc::Polygon(std::span<const PdfPoint> points) {
  if (points.size() > INT32_MAX) return false;
  const auto p = ToGdi(points);
  return gdi::Polygon(dc_, p.data(), static_cast<int>(p.size()));
}
bool PdfGdiRenderDc::PolyPolygon(std::span<const PdfPoint> points, std::span<const int32_t> counts) {
  if (counts.size() > INT32_MAX) return false;
  // Summed in 64 bits because int32_t could overflow: {2147483647, 1} gives 2147483648. GDI walks
  // the points by these counts, so 7 points pass with {3, 4} but not with {3, 3}.
  int64_t total = 0;
  for (int32_t n : counts) total += n;
  if (total != static_cast<int64_t>(points.size())) return false;
  const auto p = ToGdi(points);
  const std::vector<int> c(counts.begin(), counts.end());
  return gdi::PolyPolygon(dc_, p.data(), c.data(), static_cast<int>(c.size()));
}
bool PdfGdiRenderDc::CloseFigure() { return gdi::CloseFigure(dc_); }
bool PdfGdiRenderDc::BeginPath() { return gdi::BeginPath(dc_); }
bool PdfGdiRenderDc::EndPath() { return gdi::EndPath(dc_); }
bool PdfGdiRenderDc::FlattenPath() { return gdi::FlattenPath(dc_); }

bool PdfGdiRenderDc::GetPath(std::vector<PdfPoint>* points, std::vector<uint8_t>* types) {
  // A size of 0 asks for the number of points alone, which is negative when GDI has no finished
  // path to give. The second call then fills arrays of that size.
  const int n = gdi::GetPath(dc_, nullptr, nullptr, 0);
  if (n < 0 || !points || !types) return false;
  std::vector<gdi::POINT> p(static_cast<size_t>(n));
  types->assign(static_cast<size_t>(n), 0);
  // An empty path skips the second call and gives two empty vectors and true. If the second count
  // differs the call fails, with points untouched but types already overwritten.
  if (n > 0 && gdi::GetPath(dc_, p.data(), types->data(), n) != n) return false;
  points->resize(p.size());
  for (size_t i = 0; i < p.size(); ++i) (*points)[i] = {p[i].x, p[i].y};
  return true;
}

bool PdfGdiRenderDc::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return gdi::Rectangle(dc_, left, top, right, bottom);
}
bool PdfGdiRenderDc::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return gdi::Ellipse(dc_, left, top, right, bottom);
}
uint32_t PdfGdiRenderDc::SetPixel(int32_t x, int32_t y, uint32_t color) { return gdi::SetPixel(dc_, x, y, color); }
uint32_t PdfGdiRenderDc::GetPixel(int32_t x, int32_t y) { return gdi::GetPixel(dc_, x, y); }

bool PdfGdiRenderDc::LPtoDP(std::span<PdfPoint> points) {
  if (points.size() > INT32_MAX) return false;
  auto p = ToGdi(points);
  if (!gdi::LPtoDP(dc_, p.data(), static_cast<int>(p.size()))) return false;
  // GDI converted a copy, so a failure above leaves the caller's points in logical units, not
  // partly converted.
  for (size_t i = 0; i < p.size(); ++i) points[i] = {p[i].x, p[i].y};
  return true;
}

bool PdfGdiRenderDc::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, PdfRenderDc* source, int32_t sx,
                            int32_t sy, uint32_t rop) {
  const auto* from = dynamic_cast<PdfGdiRenderDc*>(source);
  return from && gdi::BitBlt(dc_, x, y, width, height, from->dc_, sx, sy, rop);
}

int PdfGdiRenderDc::SetStretchBltMode(int mode) { return gdi::SetStretchBltMode(dc_, mode); }
uint32_t PdfGdiRenderDc::SetBkColor(uint32_t color) { return gdi::SetBkColor(dc_, color); }
int PdfGdiRenderDc::SetROP2(int rop2) { return gdi::SetROP2(dc_, rop2); }

int32_t PdfGdiRenderDc::CurrentPenWidth() {
  gdi::LOGPEN pen;
  const gdi::HGDIOBJ current = gdi::GetCurrentObject(dc_, gdi::OBJ_PEN);
  // GetObjectA returns the number of bytes written, and anything but a whole LOGPEN means there is
  // no width to read. That gives -1, since 0 is a width a pen can have.
  if (gdi::GetObjectA(current, sizeof pen, &pen) != static_cast<int>(sizeof pen)) return -1;
  return pen.lopnWidth.x;
}

uint32_t PdfGdiRenderDc::ExtCreatePen(uint32_t style, uint32_t width, uint32_t color,
                                      std::span<const uint32_t> dash) {
  if (dash.size() > UINT32_MAX) return 0;
  const gdi::LOGBRUSH brush{gdi::BS_SOLID, color, 0};
  // Without dashes GDI wants a count of 0 and a null array, and data() of an empty span need not
  // be null.
  return gdi::ExtCreatePen(style, width, &brush, static_cast<gdi::DWORD>(dash.size()),
                           dash.empty() ? nullptr : dash.data());
}
uint32_t PdfGdiRenderDc::CreatePen(int style, int width, uint32_t color) { return gdi::CreatePen(style, width, color); }
uint32_t PdfGdiRenderDc::CreateSolidBrush(uint32_t color) { return gdi::CreateSolidBrush(color); }
bool PdfGdiRenderDc::SetMiterLimit(float limit) { return gdi::SetMiterLimit(dc_, limit, nullptr); }
int PdfGdiRenderDc::SetPolyFillMode(int mode) { return gdi::SetPolyFillMode(dc_, mode); }
bool PdfGdiRenderDc::StrokePath() { return gdi::StrokePath(dc_); }
bool PdfGdiRenderDc::FillPath() { return gdi::FillPath(dc_); }
bool PdfGdiRenderDc::StrokeAndFillPath() { return gdi::StrokeAndFillPath(dc_); }
bool PdfGdiRenderDc::WidenPath() { return gdi::WidenPath(dc_); }
bool PdfGdiRenderDc::SelectClipPath(int mode) { return gdi::SelectClipPath(dc_, mode); }

int PdfGdiRenderDc::StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                                  int32_t sw, int32_t sh, std::span<const uint8_t> bits, const PdfDib& dib,
                                  uint32_t rop) {
  gdi::BITMAPINFO info;
  info.bmiHeader.biWidth = dib.width;
  // The sign is kept: GDI takes a positive height as bottom-up rows and a negative one as
  // top-down.
  info.bmiHeader.biHeight = dib.height;
  info.bmiHeader.biBitCount = dib.bitCount;
  info.bmiHeader.biClrUsed = dib.colorsUsed;
  for (size_t i = 0; i < dib.palette.size(); ++i) {
    // GDI's colour entries run blue, green, red, reserved, so the low byte goes first: 0x112233
    // becomes {0x33, 0x22, 0x11, 0}.
    const uint32_t c = dib.palette[i];
    info.bmiColors[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
  return gdi::StretchDIBits(dc_, x, y, width, height, sx, sy, sw, sh, bits, &info, gdi::DIB_RGB_COLORS, rop);
}

// ---- fonts and text ----

uint32_t PdfGdiRenderDc::CreateFontIndirect(const PdfLogFont& font) {
  gdi::LOGFONTA log;
  log.lfHeight = font.height;
  log.lfWidth = font.width;
  log.lfEscapement = font.escapement;
  log.lfOrientation = font.orientation;
  log.lfWeight = font.weight;
  log.lfItalic = font.italic;
  log.lfUnderline = font.underline;
  log.lfStrikeOut = font.strikeOut;
  log.lfCharSet = font.charSet;
  log.lfOutPrecision = font.outPrecision;
  log.lfClipPrecision = font.clipPrecision;
  log.lfQuality = font.quality;
  log.lfPitchAndFamily = font.pitchAndFamily;
  // The copy below fills the field exactly, so a change to the size of either array has to stop
  // the build.
  static_assert(sizeof(log.lfFaceName) == std::tuple_size_v<decltype(font.faceName)>);
  std::copy(font.faceName.begin(), font.faceName.end(), log.lfFaceName);
  // A name that fills all the bytes loses its last one, so that GDI finds a terminator inside the
  // field.
  log.lfFaceName[gdi::LF_FACESIZE - 1] = '\0';
  return gdi::CreateFontIndirectA(&log);
}

bool PdfGdiRenderDc::GetTextMetrics(PdfTextMetric* out) {
  gdi::TEXTMETRICA tm;
  if (!gdi::GetTextMetricsA(dc_, &tm)) return false;
  out->height = tm.tmHeight;
  out->ascent = tm.tmAscent;
  out->descent = tm.tmDescent;
  out->aveCharWidth = tm.tmAveCharWidth;
  out->maxCharWidth = tm.tmMaxCharWidth;
  out->weight = tm.tmWeight;
  out->italic = tm.tmItalic;
  out->pitchAndFamily = tm.tmPitchAndFamily;
  out->charSet = tm.tmCharSet;
  return true;
}

bool PdfGdiRenderDc::GetTextExtentPoint32(std::u16string_view text, PdfSize* out) {
  gdi::SIZE size;
  if (!gdi::GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size)) return false;
  *out = PdfSize{size.cx, size.cy};
  return true;
}

bool PdfGdiRenderDc::GetGlyphBitmap(char16_t value, uint32_t options, const std::array<double, 4>& matrix,
                                    PdfGlyphBitmap* out) {
  // 16.16 fixed point, truncated: the whole part floored, the fraction above it.
  const auto fixed = [](double v) {
    // The scaled number is split into halves: 1.5 gives 98304, so value 1 and fract 32768; -0.25
    // gives -16384, so value -1 and fract 49152, which is -1 + 0.75. The clamp keeps the product
    // inside int32_t, as 32767 * 65536 is 2147418112.
    const auto n = static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0) * 65536.0);
    return gdi::FIXED{static_cast<uint16_t>(n & 0xFFFF), static_cast<short>(n >> 16)};
  };
  const gdi::MAT2 mat{fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[2]), fixed(matrix[3])};
  const gdi::UINT format = gdi::GGO_BITMAP | ((options & kPdfEtoGlyphIndex) != 0 ? gdi::GGO_GLYPH_INDEX : 0);
  gdi::GLYPHMETRICS metrics;
  // Without a buffer this call only asks for the size. GDI_ERROR is the largest DWORD, so it has
  // to be caught before the size reaches the resize below.
  const gdi::DWORD size = gdi::GetGlyphOutlineW(dc_, value, format, &metrics, 0, nullptr, &mat);
  if (size == gdi::GDI_ERROR) return false;
  *out = PdfGlyphBitmap{};
  // A glyph without pixels, such as a space, is a success with an empty bitmap; its metrics are
  // not copied.
  if (size == 0) return true;
  out->bits.resize(size);
  if (gdi::GetGlyphOutlineW(dc_, value, format, &metrics, size, out->bits.data(), &mat) != size) return false;
  out->width = static_cast<int32_t>(metrics.gmBlackBoxX);
  out->height = static_cast<int32_t>(metrics.gmBlackBoxY);
  out->left = metrics.gmptGlyphOrigin.x;
  out->top = metrics.gmptGlyphOrigin.y;
  return true;
}

bool PdfGdiRenderDc::GetGlyphIndices(std::u16string_view text, std::vector<uint16_t>* out) {
  out->assign(text.size(), 0);
  // There is one index per UTF-16 unit, so a surrogate pair takes two. With flags of 0, GDI does
  // not mark characters the font lacks with 0xFFFF.
  return gdi::GetGlyphIndicesW(dc_, text.data(), static_cast<int>(text.size()), out->data(), 0) == text.size();
}

uint32_t PdfGdiRenderDc::SetTextColor(uint32_t color) { return gdi::SetTextColor(dc_, color); }
uint32_t PdfGdiRenderDc::SetTextAlign(uint32_t align) { return gdi::SetTextAlign(dc_, align); }

bool PdfGdiRenderDc::ExtTextOut(int32_t x, int32_t y, uint32_t options, std::u16string_view text,
                                std::span<const int32_t> dx) {
  // GDI reads one advance per UTF-16 unit and would run past the end of a shorter dx. An empty dx
  // is fine and leaves the spacing to the font.
  if (!dx.empty() && dx.size() != text.size()) return false;
  return gdi::ExtTextOutW(dc_, x, y, options, nullptr, text.data(), static_cast<gdi::UINT>(text.size()),
                          dx.empty() ? nullptr : dx.data());
}

bool PdfGdiRenderDc::ExtTextOutA(int32_t x, int32_t y, uint32_t options, std::string_view bytes,
                                 std::span<const int32_t> dx) {
  if (!dx.empty() && dx.size() != bytes.size()) return false;
  return gdi::ExtTextOutA(dc_, x, y, options, nullptr, bytes.data(), static_cast<gdi::UINT>(bytes.size()),
                          dx.empty() ? nullptr : dx.data());
}

// dc_ takes no part, so the token may outlive this object. The shared_ptr to const void hides the
// type yet still runs Token's destructor.
std::shared_ptr<const void> PdfGdiRenderDc::AddMemoryFont(std::string_view faceName, std::vector<uint8_t> program) {
  // The token removes the font when its last holder lets go.
  struct Token {
    explicit Token(gdi::HANDLE32 h) : handle(h) {}
    ~Token() { gdi::GdiRemoveMemoryFont(handle); }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    gdi::HANDLE32 handle;
  };
  const gdi::HANDLE32 handle = gdi::GdiAddMemoryFont(faceName, std::move(program));
  if (handle == gdi::kNoHandle) return nullptr;
  return std::make_shared<const Token>(handle);
}

std::vector<std::string> PdfGdiRenderDc::TrueTypeFamilies() {
  std::vector<std::string> out;
  // A null family name asks for one entry per family. GDI takes a plain function pointer, so the
  // lambda captures nothing and the vector travels through the LPARAM.
  gdi::EnumFontFamiliesA(
      dc_, nullptr,
      [](const gdi::LOGFONTA* log, const gdi::TEXTMETRICA*, gdi::DWORD type, gdi::LPARAM data) {
        if (type & gdi::TRUETYPE_FONTTYPE) {
          reinterpret_cast<std::vector<std::string>*>(data)->emplace_back(log->lfFaceName, strnlen(log->lfFaceName, gdi::LF_FACESIZE - 1));
        }
        // Non-zero asks for the next font. Families that are not TrueType return it too, as 0
        // would end the list early.
        return 1;
      },
      reinterpret_cast<gdi::LPARAM>(&out));
  return out;
}

}  // namespace folvex
