// DC makers and windows, device capabilities, SaveDC/RestoreDC and the
// modes of a DC.
#include <map>
#include <mutex>
#include <optional>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {

GdiDeviceCaps GdiScreenCaps(int width, int height, int dpi) {
  GdiDeviceCaps caps;
  // Fields not set here keep the defaults of GdiDeviceCaps, which the callers then change as they
  // need.
  caps.horzRes = width;
  caps.vertRes = height;
  caps.logPixelsX = caps.logPixelsY = dpi;
  return caps;
}

GdiDeviceCaps GdiMemoryCaps(int width, int height) { return GdiScreenCaps(width, height, 96); }

GdiDeviceCaps GdiRasterPrinterCaps(int width, int height, int dpi, int margin) {
  GdiDeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.horzRes = width;
  caps.vertRes = height;
  caps.logPixelsX = caps.logPixelsY = dpi;
  caps.bitsPixel = 24;
  // The margin lies on both sides of the printable area: width 100 with margin 5 gives a physical
  // width of 110 and an offset of 5.
  caps.physicalWidth = width + 2 * margin;
  caps.physicalHeight = height + 2 * margin;
  caps.physicalOffsetX = caps.physicalOffsetY = margin;
  return caps;
}

namespace {

// Handle and object are set in pairs and must stay in step: Blit, for one, paints with brushObj
// and does not look at the handle. The DC has no handle of its own until the caller passes it to
// Add.
DcObj NewDc(const GdiDeviceCaps& caps) {
  DcObj dc;
  dc.caps = caps;
  dc.state.pen = StockObject(BLACK_PEN);
  dc.state.penObj = Find<PenObj>(dc.state.pen);
  dc.state.brush = StockObject(WHITE_BRUSH);
  dc.state.brushObj = Find<BrushObj>(dc.state.brush);
  return dc;
}

}  // namespace

namespace {

// Does the work for both GdiCreateSurfaceDC and GetDC without logging, so each of them is recorded
// once. The DC draws straight into the caller's pixels, which must therefore outlive it.
HDC SurfaceDc(const GdiSurface& surface, const GdiDeviceCaps& caps) {
  // The stride is in bytes and must hold 4 for each pixel: width 100 needs at least 400, and a
  // negative stride is refused. The products are taken in 64 bits because 65536 x 65536 would not
  // fit in 32.
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0 ||
      surface.stride < int64_t{surface.width} * 4 || int64_t{surface.width} * surface.height > kMaxGdiPixels) {
    return kNoHandle;
  }
  DcObj dc = NewDc(caps);
  auto target = std::make_shared<BitmapObj>();
  target->width = surface.width;
  target->height = surface.height;
  target->bitCount = 32;
  target->rowStep = surface.stride;
  target->firstRow = target->storage = reinterpret_cast<uint8_t*>(surface.pixels);
  dc.surface = std::move(target);
  return Add(std::move(dc));
}

// The typed lookup comes first, so a handle to a pen or bitmap is refused instead of being removed
// as if it were a DC.
BOOL RemoveDc(HDC hdc) { return Find<DcObj>(hdc) && RemoveObject(hdc) ? TRUE : FALSE; }

}  // namespace

HDC GdiCreateSurfaceDC(const GdiSurface& surface, const GdiDeviceCaps& caps) {
  if (CallFails("GdiCreateSurfaceDC", surface.width, surface.height, surface.stride)) return kNoHandle;
  return SurfaceDc(surface, caps);
}

HDC GdiCreateNullDC(const GdiDeviceCaps& caps) {
  if (CallFails("GdiCreateNullDC", caps.horzRes, caps.vertRes)) return kNoHandle;
  // No surface is attached: such a DC serves for its capabilities and state, and a blit onto it
  // succeeds without drawing.
  return Add(NewDc(caps));
}

HDC CreateCompatibleDC(HDC hdc) {
  if (CallFails("CreateCompatibleDC", hdc)) return kNoHandle;
  GdiDeviceCaps caps = GdiScreenCaps(1, 1);
  if (hdc != kNoHandle) {
    auto ref = Find<DcObj>(hdc);
    if (!ref) return kNoHandle;
    caps = ref->caps;
  }
  // The resolution and colour depth of the reference DC are kept, but not its page: a memory DC
  // made from a 600 dpi printer still reports 600 dpi, as a display with no margins.
  caps.technology = DT_RASDISPLAY;
  caps.horzRes = caps.vertRes = 1;
  caps.physicalWidth = caps.physicalHeight = caps.physicalOffsetX = caps.physicalOffsetY = 0;
  DcObj dc = NewDc(caps);
  // Makes GetDeviceCaps report the size of the selected bitmap in place of the 1 x 1 set above.
  dc.memory = true;
  // A new memory DC holds a one-pixel monochrome bitmap until another is selected.
  dc.state.bitmap = DefaultMemoryBitmap();
  dc.state.bitmapObj = Find<BitmapObj>(dc.state.bitmap);
  return Add(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  if (CallFails("DeleteDC", hdc)) return FALSE;
  return RemoveDc(hdc);
}

namespace {

// Windows in the table are numbered from 2, so none can be mistaken for the desktop.
constexpr HWND kDesktopWindow = 1;

// Holds the description of the surface, not its pixels; those stay with whoever created the
// window.
struct Window {
  GdiSurface surface;
  GdiDeviceCaps caps;
  std::function<void()> present;
};

// The mutex guards both the map and the next number.
struct WindowTable {
  std::mutex mutex;
  std::map<HWND, Window> windows;
  HWND next = kDesktopWindow + 1;
};

WindowTable& Windows() {
  static WindowTable table;
  return table;
}

// Returns a copy, so the lock is released before the caller uses it. ReleaseDC relies on this: its
// present callback runs unlocked and may call window functions, which would deadlock on this
// non-recursive mutex otherwise.
std::optional<Window> LookupWindow(HWND hwnd) {
  WindowTable& t = Windows();
  std::lock_guard lock(t.mutex);
  const auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return std::nullopt;
  return it->second;
}

}  // namespace

HWND GdiCreateWindow(const GdiSurface& surface, const GdiDeviceCaps& caps, std::function<void()> present) {
  if (CallFails("GdiCreateWindow", surface.width, surface.height)) return kNoHandle;
  // Stride and total size are checked later, by SurfaceDc, each time GetDC is called for the
  // window.
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return kNoHandle;
  WindowTable& t = Windows();
  std::lock_guard lock(t.mutex);
  // Numbers are not reused after a window is destroyed, so an old one cannot come to name a newer
  // window. Once the counter wraps to 0, no more windows are made.
  if (t.next == 0) return kNoHandle;  // every number used once
  const HWND hwnd = t.next++;
  t.windows[hwnd] = {surface, caps, std::move(present)};
  return hwnd;
}

BOOL GdiDestroyWindow(HWND hwnd) {
  if (CallFails("GdiDestroyWindow", hwnd)) return FALSE;
  WindowTable& t = Windows();
  std::lock_guard lock(t.mutex);
  // A DC already taken from the window stays valid as an object; releasing it later still succeeds
  // but presents nothing, as the entry is gone.
  return t.windows.erase(hwnd) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
  // The call is logged, but the answer is ignored: it cannot fail.
  CallFails("GetDesktopWindow");
  return kDesktopWindow;
}

HDC GetDC(HWND hwnd) {
  if (CallFails("GetDC", hwnd)) return kNoHandle;
  // The desktop has no pixels here, so its DC is useful for measuring and as a reference for
  // CreateCompatibleDC.
  if (hwnd == kNoHandle || hwnd == kDesktopWindow) return Add(NewDc(GdiScreenCaps(1920, 1080)));
  const auto window = LookupWindow(hwnd);
  if (!window) return kNoHandle;
  GdiDeviceCaps caps = window->caps;
  // The surface's real size replaces whatever size the window's capabilities were given.
  caps.horzRes = window->surface.width;
  caps.vertRes = window->surface.height;
  return SurfaceDc(window->surface, caps);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (CallFails("ReleaseDC", hwnd, hdc)) return 0;
  if (!RemoveDc(hdc)) return 0;
  // Presents after the DC has been removed. The desktop and destroyed windows have no entry, so
  // nothing is shown, yet the release still counts as done.
  if (const auto window = LookupWindow(hwnd); window && window->present) window->present();
  return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (CallFails("GetDeviceCaps", hdc, index)) return 0;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return 0;
  const GdiDeviceCaps& c = dc->caps;
  BitmapObj* target = DcTarget(*dc);
  // A memory DC takes its depth from the selected bitmap: with a 1-bit one it reports 1 bit per
  // pixel and 2 colours, whatever its capabilities say.
  const bool mono = dc->memory && target && target->bitCount == 1;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    case HORZRES: return dc->memory && target ? target->width : c.horzRes;
    case VERTRES: return dc->memory && target ? target->height : c.vertRes;
    // Millimetres from pixels, with 25.4 mm to the inch kept in integers as 254 / 10: 1920 pixels
    // at 96 dpi give 1920 * 254 / 960 = 508. The test avoids a division by zero.
    case HORZSIZE: return c.logPixelsX > 0 ? c.horzRes * 254 / (c.logPixelsX * 10) : 0;
    case VERTSIZE: return c.logPixelsY > 0 ? c.vertRes * 254 / (c.logPixelsY * 10) : 0;
    case BITSPIXEL: return mono ? 1 : c.bitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return mono ? 2 : c.numColors;
    case SIZEPALETTE: return 0;
    case RASTERCAPS: return c.rasterCaps;
    case LOGPIXELSX: return c.logPixelsX;
    case LOGPIXELSY: return c.logPixelsY;
    case PHYSICALWIDTH: return c.physicalWidth;
    case PHYSICALHEIGHT: return c.physicalHeight;
    case PHYSICALOFFSETX: return c.physicalOffsetX;
    case PHYSICALOFFSETY: return c.physicalOffsetY;
    default: return 0;
  }
}

BOOL GdiFlush() {
  CallFails("GdiFlush");
  return TRUE;  // drawing is never deferred
}

int SaveDC(HDC hdc) {
  if (CallFails("SaveDC", hdc)) return 0;
  auto dc = Find<DcObj>(hdc);
  if (!dc || dc->saved.size() >= static_cast<size_t>(kMaxSaveLevels)) return 0;
  dc->saved.push_back(dc->state);
  // Levels count from 1, so the new depth is also the number RestoreDC takes to come back to this
  // state.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  if (CallFails("RestoreDC", hdc, level)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Negative levels count back from the latest save: with three saved, -1 is level 3 and -3 is
  // level 1, while a positive level is used as it is.
  const int target = level < 0 ? depth + level + 1 : level;  // the level whose state comes back
  if (level == 0 || target < 1 || target > depth) return FALSE;
  dc->state = std::move(dc->saved[static_cast<size_t>(target - 1)]);
  // Drops the restored level and those above it: going back to level 2 of 3 leaves only level 1,
  // so each saved state can be restored once.
  dc->saved.resize(static_cast<size_t>(target - 1));
  return TRUE;
}

// Setters of one field: the previous value, or `failure` for a bad DC or value.
template <class T, class Valid>
static T SetField(const char* name, HDC hdc, T DcState::*field, T value, T failure, Valid valid) {
  if (CallFails(name, hdc, value)) return failure;
  auto dc = Find<DcObj>(hdc);
  // Both checks come before the write, so a refused call leaves the DC unchanged.
  if (!dc || !valid(value)) return failure;
  const T previous = dc->state.*field;
  dc->state.*field = value;
  return previous;
}

// The failure value is chosen by each caller to lie outside the field's valid values, so that
// callers can tell the two apart.
template <class T>
static T GetField(const char* name, HDC hdc, T DcState::*field, T failure) {
  if (CallFails(name, hdc)) return failure;
  auto dc = Find<DcObj>(hdc);
  return dc ? dc->state.*field : failure;
}

// For fields that have no invalid value, or whose value has been masked beforehand.
static bool AnyValue(auto) { return true; }

int SetGraphicsMode(HDC hdc, int mode) {
  return SetField("SetGraphicsMode", hdc, &DcState::graphicsMode, mode, 0,
                  [](int m) { return m == GM_COMPATIBLE || m == GM_ADVANCED; });
}
int GetGraphicsMode(HDC hdc) { return GetField("GetGraphicsMode", hdc, &DcState::graphicsMode, 0); }
int SetBkMode(HDC hdc, int mode) {
  return SetField("SetBkMode", hdc, &DcState::bkMode, mode, 0,
                  [](int m) { return m == TRANSPARENT || m == OPAQUE; });
}
int GetBkMode(HDC hdc) { return GetField("GetBkMode", hdc, &DcState::bkMode, 0); }
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  // Masking off the top byte keeps CLR_INVALID from ever being stored here, so that as a return
  // value it still means failure. A recording logs the masked colour.
  return SetField("SetBkColor", hdc, &DcState::bkColor, color & 0xFFFFFF, CLR_INVALID, AnyValue<COLORREF>);
}
COLORREF GetBkColor(HDC hdc) { return GetField("GetBkColor", hdc, &DcState::bkColor, CLR_INVALID); }
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return SetField("SetTextColor", hdc, &DcState::textColor, color & 0xFFFFFF, CLR_INVALID, AnyValue<COLORREF>);
}
COLORREF GetTextColor(HDC hdc) { return GetField("GetTextColor", hdc, &DcState::textColor, CLR_INVALID); }
UINT SetTextAlign(HDC hdc, UINT align) {
  return SetField("SetTextAlign", hdc, &DcState::textAlign, align, UINT{0xFFFFFFFF}, AnyValue<UINT>);
}
UINT GetTextAlign(HDC hdc) { return GetField("GetTextAlign", hdc, &DcState::textAlign, UINT{0xFFFFFFFF}); }
int SetPolyFillMode(HDC hdc, int mode) {
  return SetField("SetPolyFillMode", hdc, &DcState::polyFillMode, mode, 0,
                  [](int m) { return m == ALTERNATE || m == WINDING; });
}
int GetPolyFillMode(HDC hdc) { return GetField("GetPolyFillMode", hdc, &DcState::polyFillMode, 0); }
int SetStretchBltMode(HDC hdc, int mode) {
  // The valid modes are consecutive numbers, so a range test covers them. Blit consults the mode
  // only when it shrinks under an axis-aligned mapping.
  return SetField("SetStretchBltMode", hdc, &DcState::stretchMode, mode, 0,
                  [](int m) { return m >= BLACKONWHITE && m <= HALFTONE; });
}
int GetStretchBltMode(HDC hdc) { return GetField("GetStretchBltMode", hdc, &DcState::stretchMode, 0); }
int SetROP2(HDC hdc, int rop2) {
  return SetField("SetROP2", hdc, &DcState::rop2, rop2, 0, [](int r) { return r >= R2_BLACK && r <= R2_WHITE; });
}
int GetROP2(HDC hdc) { return GetField("GetROP2", hdc, &DcState::rop2, 0); }

BOOL SetMiterLimit(HDC hdc, float limit, float* previous) {
  if (CallFails("SetMiterLimit", hdc, limit)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  // Written as a negated comparison so that NaN is refused along with limits below 1.
  if (!dc || !(limit >= 1.0f)) return FALSE;
  if (previous) *previous = static_cast<float>(dc->state.miterLimit);
  dc->state.miterLimit = limit;
  return TRUE;
}

BOOL GetMiterLimit(HDC hdc, float* out) {
  if (CallFails("GetMiterLimit", hdc)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return FALSE;
  *out = static_cast<float>(dc->state.miterLimit);
  return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
  if (CallFails("SetBrushOrgEx", hdc, x, y)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.brushOrg;
  // The origin is in device pixels: Blit subtracts it from the device position before wrapping.
  // With a pattern 8 wide and origin 3, the pixel at x = 2 takes pattern column 7.
  dc->state.brushOrg = {x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
  if (CallFails("GetCurrentPositionEx", hdc)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.current;
  return TRUE;
}

}  // namespace vd::gdi
