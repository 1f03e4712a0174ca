// Fuzz target of the drawing context: the input is a program of calls with
// their arguments (each call one byte, its arguments the bytes after it)
// on a small window DC and a memory DC with a DIB section. Whatever the
// mappings, transforms, paths, clips and blits, nothing may crash, leak or
// write outside the pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using namespace vd::gdi;

// Reads the fuzzer's bytes front to back as call arguments. Byte() never fails: past the end it
// gives 0, so a call cut short still gets all its arguments, Int() then being -64 and Float() -8.
class Program {
 public:
  explicit Program(std::span<const uint8_t> bytes) : b_(bytes) {}
  bool More() const { return pos_ < b_.size(); }
  uint8_t Byte() { return pos_ < b_.size() ? b_[pos_++] : 0; }
  // Small numbers mostly, now and then an extreme one.
  int32_t Int() {
    // Kinds 0 to 199 give -64 to 191, 200 to 239 give -20000 to 45535, and the rest take four
    // bytes, high byte first, for the full range: 128, 0, 0, 0 is the smallest int32_t.
    const uint8_t kind = Byte();
    if (kind < 200) return static_cast<int32_t>(Byte()) - 64;
    if (kind < 240) return static_cast<int32_t>((uint32_t{Byte()} << 8) | Byte()) - 20000;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  float Float() {
    const uint8_t kind = Byte();
    // One byte in steps of a sixteenth, from -8 to 7.9375; kinds from 220 on take four bytes as
    // the float's raw bits.
    if (kind < 220) return (static_cast<float>(Byte()) - 128.f) / 16.f;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;  // NaN, infinities and extremes included
  }
  std::vector<POINT> Points(size_t n) {
    std::vector<POINT> p(n);
    for (POINT& q : p) q = {Int(), Int()};
    return p;
  }
  std::span<const uint8_t> Rest(size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap; a request past the end is
    // shortened to what is left.
    n = std::min(n, b_.size() - pos_);
    auto s = b_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

// A pen at most a little wider than the window: the rasteriser's time for a
// round join or cap grows with the width on the device, and a pen of
// millions of pixels spent a tenth of a second on every join of a curve
// without reaching anything a pen covering the whole window does not.
DWORD PenWidth(int32_t width) { return static_cast<DWORD>(std::clamp(width, 0, 64)); }

// Picked by a byte modulo the table's length, so adding an entry changes which operation a saved
// input reaches: with nine entries byte 10 gives SRCPAINT.
constexpr DWORD kRops[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, PATCOPY, PATINVERT, PSDPxax, 0x00A000C9, DSTINVERT};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program in(std::span(data, size));
  std::vector<uint32_t> px(48 * 40, 0xFFFFFFFF);
  const HDC win = GdiCreateSurfaceDC({px.data(), 48, 40, 48 * 4}, GdiScreenCaps(48, 40));
  const HDC mem = CreateCompatibleDC(win);
  BITMAPINFO info;
  info.bmiHeader.biWidth = 20;
  // The input's length picks the DIB's shape: odd is bottom-up, even top-down, and its second bit
  // chooses 1 or 24 bits a pixel. A 6-byte input gives a top-down 1-bit section.
  info.bmiHeader.biHeight = (size & 1) ? 16 : -16;
  info.bmiHeader.biBitCount = (size & 2) ? 1 : 24;
  info.bmiColors[1] = {255, 255, 255, 0};
  void* bits = nullptr;
  const HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, 0, 0);
  const HGDIOBJ oldBitmap = SelectObject(mem, dib);
  std::vector<HGDIOBJ> made;
  // At most 400 calls for an input, each taking at least two bytes: the DC and the call.
  for (int steps = 0; in.More() && steps < 400; ++steps) {
    const HDC dc = in.Byte() & 1 ? mem : win;
    switch (in.Byte() % 34) {
      case 0: SetMapMode(dc, in.Byte() & 1 ? MM_TEXT : MM_ANISOTROPIC); break;
      case 1: SetWindowExtEx(dc, in.Int(), in.Int(), nullptr); break;
      case 2: SetViewportExtEx(dc, in.Int(), in.Int(), nullptr); break;
      case 3: SetWindowOrgEx(dc, in.Int(), in.Int(), nullptr); break;
      case 4: SetViewportOrgEx(dc, in.Int(), in.Int(), nullptr); break;
      case 5: SetGraphicsMode(dc, in.Byte() & 1 ? GM_ADVANCED : GM_COMPATIBLE); break;
      case 6: {
        const XFORM x{in.Float(), in.Float(), in.Float(), in.Float(), in.Float() * 100, in.Float() * 100};
        SetWorldTransform(dc, &x);
        break;
      }
      case 7: SaveDC(dc); break;
      // Signed, so both kinds of level occur: 255 is -1, the last save, and 1 is an absolute
      // level.
      case 8: RestoreDC(dc, static_cast<int8_t>(in.Byte())); break;
      case 9: BeginPath(dc); break;
      case 10: MoveToEx(dc, in.Int(), in.Int(), nullptr); break;
      case 11: LineTo(dc, in.Int(), in.Int()); break;
      case 12: {
        // 3, 6 or 9 points, whole curves of three points each.
        const auto p = in.Points(3 * (1 + in.Byte() % 3));
        PolyBezierTo(dc, p.data(), static_cast<DWORD>(p.size()));
        break;
      }
      case 13: CloseFigure(dc); break;
      case 14: EndPath(dc); break;
      case 15: FillPath(dc); break;
      case 16: StrokePath(dc); break;
      case 17: WidenPath(dc); break;
      case 18: FlattenPath(dc); break;
      // 0 to 6 reaches past both ends of the region modes, 1 to 5.
      case 19: SelectClipPath(dc, in.Byte() % 7); break;
      case 20: IntersectClipRect(dc, in.Int(), in.Int(), in.Int(), in.Int()); break;
      case 21: Rectangle(dc, in.Int(), in.Int(), in.Int(), in.Int()); break;
      case 22: Ellipse(dc, in.Int(), in.Int(), in.Int(), in.Int()); break;
      case 23: {
        const LOGBRUSH lb{in.Byte() % 3 == 0 ? BS_NULL : BS_SOLID, RGB(in.Byte(), in.Byte(), in.Byte()), 0};
        std::vector<DWORD> dashes(in.Byte() % 4);
        for (DWORD& d : dashes) d = static_cast<DWORD>(in.Int());
        // End cap and join are each one of three, shifted to their bits; the user style goes only
        // with a non-empty dash list.
        const UINT style = (in.Byte() & 1 ? PS_GEOMETRIC : PS_COSMETIC) | ((in.Byte() % 3) << 8) |
                           ((in.Byte() % 3) << 12) | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
        const HPEN pen = ExtCreatePen(style, PenWidth(in.Int()), &lb, static_cast<DWORD>(dashes.size()),
                                      dashes.empty() ? nullptr : dashes.data());
        if (pen) {
          made.push_back(pen);
          SelectObject(dc, pen);
        }
        break;
      }
      case 24: {
        const HBRUSH brush = CreateSolidBrush(RGB(in.Byte(), in.Byte(), in.Byte()));
        made.push_back(brush);
        SelectObject(dc, brush);
        break;
      }
      case 25:
        StretchBlt(win, in.Int(), in.Int(), in.Int(), in.Int(), mem, in.Int(), in.Int(), in.Int(), in.Int(),
                   kRops[in.Byte() % std::size(kRops)]);
        break;
      case 26:
        BitBlt(mem, in.Int(), in.Int(), in.Int(), in.Int(), win, in.Int(), in.Int(), kRops[in.Byte() % std::size(kRops)]);
        break;
      case 27: PatBlt(dc, in.Int(), in.Int(), in.Int(), in.Int(), kRops[in.Byte() % std::size(kRops)]); break;
      case 28:
        // The DIB serves as mask only when it was made with 1 bit a pixel.
        MaskBlt(win, in.Int(), in.Int(), in.Int(), in.Int(), mem, in.Int(), in.Int(), (size & 2) ? dib : kNoHandle,
                in.Int(), in.Int(), MAKEROP4(SRCCOPY, SRCAND));
        break;
      case 29: {
        BITMAPINFO src;
        src.bmiHeader.biWidth = in.Int();
        src.bmiHeader.biHeight = in.Int();
        src.bmiHeader.biBitCount = static_cast<uint16_t>(in.Byte() % 33);
        // Up to 1020 bytes, taken without regard to the header's size, so the two can disagree.
        const auto pixels = in.Rest(in.Byte() * 4);
        StretchDIBits(dc, in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), pixels, &src,
                      DIB_RGB_COLORS, kRops[in.Byte() % std::size(kRops)]);
        break;
      }
      case 30: SetROP2(dc, in.Byte() % 18); break;
      case 31: SetPolyFillMode(dc, in.Byte() % 3); break;
      case 32: SetMiterLimit(dc, in.Float(), nullptr); break;
      // Reached by 33 alone. The first call asks for the number of points, the second fills arrays
      // of that size, and the path is then drawn on win whichever DC it came from.
      default: {
        const int n = GetPath(dc, nullptr, nullptr, 0);
        if (n > 0 && n < 100000) {
          std::vector<POINT> p(static_cast<size_t>(n));
          std::vector<BYTE> t(static_cast<size_t>(n));
          GetPath(dc, p.data(), t.data(), n);
          PolyDraw(win, p.data(), t.data(), n);
        }
        break;
      }
    }
  }
  // Order matters: the old bitmap and the stock objects go in first, so that the pens, brushes and
  // DIB are no longer the DCs' current objects when deleted, and the DCs go last.
  SelectObject(mem, oldBitmap);
  SelectObject(win, GetStockObject(BLACK_PEN));
  SelectObject(mem, GetStockObject(BLACK_PEN));
  SelectObject(win, GetStockObject(WHITE_BRUSH));
  SelectObject(mem, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ o : made) DeleteObject(o);
  DeleteObject(dib);
  DeleteDC(mem);
  DeleteDC(win);
  return 0;
}
