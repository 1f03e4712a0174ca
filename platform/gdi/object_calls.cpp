// Pens, brushes, bitmaps and DIB sections; selecting, describing and
// deleting objects; the stock objects.
#include <cstring>
#include <numeric>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/section_bits.h"

namespace vd::gdi {

size_t BitmapObj::StoredRowBytes() const { return dib::RowBytes(width, bitCount); }

namespace {

// A bitmap's size and row order without its storage; null when refused.
std::optional<BitmapObj> BitmapShape(int width, int height, int bitCount) {
  // The product is taken in 64 bits, because two large int sides would overflow before the limit
  // could be checked.
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxGdiPixels) return std::nullopt;
  if (bitCount != 1 && bitCount != 24 && bitCount != 32) return std::nullopt;
  if (dib::RowBytes(width, bitCount) == 0) return std::nullopt;
  BitmapObj b;
  b.width = width;
  b.height = height;
  b.bitCount = bitCount;
  return b;
}

// Points the rows into the storage the bitmap was given.
void PlaceRows(BitmapObj& b, bool bottomUp) {
  // Row y is always firstRow + y * rowStep, whichever way the rows are stored. With three rows of
  // 8 bytes stored bottom-up, firstRow is storage + 16 and the step is -8, so row 2 lands on
  // storage + 0. The storage pointer has to be set before this runs.
  const auto step = static_cast<ptrdiff_t>(b.StoredRowBytes());
  b.firstRow = bottomUp ? b.storage + step * (b.height - 1) : b.storage;
  b.rowStep = bottomUp ? -step : step;
}

}  // namespace

std::optional<BitmapObj> NewBitmap(int width, int height, int bitCount, bool bottomUp) {
  auto b = BitmapShape(width, height, bitCount);
  if (!b) return std::nullopt;
  b->own.assign(b->StoredRowBytes() * static_cast<size_t>(height), 0);
  // This points into the vector's heap buffer. Moving the vector keeps that address, whereas a
  // copied vector would have another buffer, so callers move the finished bitmap along.
  b->storage = b->own.data();
  PlaceRows(*b, bottomUp);
  return b;
}

// Same as NewBitmap, except that the rows live in a mapping of fd at offset. The existing contents
// are kept rather than cleared, and a failed mapping yields no bitmap.
std::optional<BitmapObj> NewSectionBitmap(int width, int height, int bitCount, bool bottomUp, int fd,
                                          uint64_t offset) {
  auto b = BitmapShape(width, height, bitCount);
  if (!b) return std::nullopt;
  b->mapped = MapSectionBits(fd, offset, b->StoredRowBytes() * static_cast<size_t>(height));
  if (!b->mapped) return std::nullopt;
  b->storage = b->mapped.get();
  PlaceRows(*b, bottomUp);
  return b;
}

// A DC with a surface draws there; otherwise only a memory DC has a target, the bitmap selected
// into it. Callers must handle null, as DcBounds does by returning an empty rectangle.
BitmapObj* DcTarget(DcObj& dc) {
  if (dc.surface) return dc.surface.get();
  return dc.memory ? dc.state.bitmapObj.get() : nullptr;
}

RECT DcBounds(DcObj& dc) {
  const BitmapObj* b = DcTarget(dc);
  return b ? RECT{0, 0, b->width, b->height} : RECT{};
}

namespace {

constexpr int kDefaultBitmap = 9;  // the one-pixel mono bitmap of a new memory DC (internal stock index)

std::vector<HGDIOBJ> MakeStockObjects() {
  auto stock = [](auto value) {
    auto object = std::make_shared<GdiObject>();
    object->value = std::move(value);
    // This flag is what makes RemoveObject keep the object when a program deletes it.
    object->stock = true;
    return AddObject(std::move(object));
  };
  auto brush = [](UINT style, COLORREF c) {
    BrushObj b;
    b.style = style;
    b.color = c;
    return b;
  };
  auto pen = [](UINT style, COLORREF c) {
    PenObj p;
    p.style = style;
    p.width = 1;
    p.color = c;
    return p;
  };
  // The vector is indexed by the stock number itself, with DEFAULT_GUI_FONT as the last entry.
  // Numbers that are not filled in below keep a zero handle.
  std::vector<HGDIOBJ> handles(DEFAULT_GUI_FONT + 1);
  handles[WHITE_BRUSH] = stock(brush(BS_SOLID, RGB(255, 255, 255)));
  handles[LTGRAY_BRUSH] = stock(brush(BS_SOLID, RGB(192, 192, 192)));
  handles[GRAY_BRUSH] = stock(brush(BS_SOLID, RGB(128, 128, 128)));
  handles[DKGRAY_BRUSH] = stock(brush(BS_SOLID, RGB(64, 64, 64)));
  handles[BLACK_BRUSH] = stock(brush(BS_SOLID, RGB(0, 0, 0)));
  handles[NULL_BRUSH] = stock(brush(BS_NULL, 0));
  handles[WHITE_PEN] = stock(pen(PS_SOLID, RGB(255, 255, 255)));
  handles[BLACK_PEN] = stock(pen(PS_SOLID, RGB(0, 0, 0)));
  handles[NULL_PEN] = stock(pen(PS_NULL, 0));
  handles[kDefaultBitmap] = stock(*NewBitmap(1, 1, 1, false));
  handles[SYSTEM_FONT] = stock(SystemFont());
  handles[DEFAULT_GUI_FONT] = stock(SystemFont());
  return handles;
}

}  // namespace

// The table is built on the first call, and the language guarantees that this happens once even
// when threads race for it. An index outside the table gives kNoHandle.
HGDIOBJ StockObject(int index) {
  static const std::vector<HGDIOBJ> handles = MakeStockObjects();
  return index >= 0 && static_cast<size_t>(index) < handles.size() ? handles[static_cast<size_t>(index)]
                                                                     : kNoHandle;
}

HGDIOBJ GetStockObject(int index) {
  if (CallFails("GetStockObject", index)) return kNoHandle;
  // The default bitmap sits at an internal index, so it is hidden from callers here and reached
  // through DefaultMemoryBitmap instead.
  return index == kDefaultBitmap ? kNoHandle : StockObject(index);
}

HBITMAP DefaultMemoryBitmap() { return StockObject(kDefaultBitmap); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (CallFails("CreatePen", style, width, color)) return kNoHandle;
  const UINT s = static_cast<UINT>(style);
  // Takes the plain styles from PS_SOLID to PS_NULL; a bit outside the style mask, such as a cap,
  // join or type flag, is refused.
  if ((s & PS_STYLE_MASK) > PS_NULL || (s & ~PS_STYLE_MASK) != 0) return kNoHandle;
  PenObj pen;
  pen.style = s;
  pen.width = width < 0 ? 0 : width;
  // Only the three colour bytes are kept; the top byte of a COLORREF is dropped.
  pen.color = color & 0xFFFFFF;
  // A wide pen of CreatePen is geometric with round caps and joins.
  if (width > 1) pen.style |= PS_GEOMETRIC;
  return Add(std::move(pen));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (CallFails("ExtCreatePen", style, width, brush ? brush->lbColor : 0, styleCount)) return kNoHandle;
  if (!brush) return kNoHandle;
  PenObj pen;
  pen.style = style;
  pen.color = brush->lbColor & 0xFFFFFF;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!geometric && width != 1) return kNoHandle;  // cosmetic pens are one pixel
  // A null brush makes a pen that draws nothing. The checks below still read the style argument as
  // it was passed, so the dash array has to be consistent even then.
  if (brush->lbStyle == BS_NULL) pen.style = (style & ~PS_STYLE_MASK) | PS_NULL;
  pen.width = geometric ? width : 1;
  // Every other pixel is a style of cosmetic pens only.
  if ((style & PS_STYLE_MASK) == PS_ALTERNATE && geometric) return kNoHandle;
  // A user style needs between 1 and kMaxPenStyleEntries dash lengths, which are copied into the
  // pen. With another style, a count or an array makes the call fail.
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
    if (!styles || styleCount == 0 || styleCount > kMaxPenStyleEntries) return kNoHandle;
    pen.dashes.assign(styles, styles + styleCount);
  } else if (styleCount != 0 || styles) {
    return kNoHandle;
  }
  return Add(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  if (CallFails("CreateSolidBrush", color)) return kNoHandle;
  BrushObj brush;
  brush.color = color & 0xFFFFFF;
  return Add(std::move(brush));
}

namespace {

// A 32-bit top-down copy of a packed DIB (header, colour table, rows).
std::shared_ptr<const BitmapObj> PatternOf(std::span<const uint8_t> packed) {
  const auto header = dib::ReadInfoHeader(packed);
  if (!header || header->biCompression != dib::kBiRgb) return nullptr;
  // The pixel rows start right after the header and the colour table: a 40-byte header with two
  // 4-byte entries puts them at byte 48. The sum is checked against the span before it is split
  // there.
  const size_t infoBytes = header->biSize + dib::PaletteEntries(*header) * sizeof(RGBQUAD);
  if (infoBytes > packed.size()) return nullptr;
  dib::Dib loaded;
  if (dib::Load(packed.first(infoBytes), packed.subspan(infoBytes), loaded) != dib::Status::Ok) return nullptr;
  dib::Dib bgr;
  // Data that is already 24-bit is moved over as it is; other depths go through a conversion, so
  // the loop below has one layout to read.
  if (loaded.bitCount == 24) {
    bgr = std::move(loaded);
  } else if (dib::ToBgr24(loaded, bgr) != dib::Status::Ok) {
    return nullptr;
  }
  auto out = NewBitmap(bgr.width, bgr.height, 32, false);
  if (!out) return nullptr;
  for (int y = 0; y < bgr.height; ++y) {
    const uint8_t* from = bgr.bits.data() + static_cast<size_t>(y) * bgr.stride();
    auto* to = reinterpret_cast<uint32_t*>(out->firstRow + y * out->rowStep);
    for (int x = 0; x < bgr.width; ++x, from += 3) {
      // Source bytes run blue, green, red, and the alpha byte is set to opaque: 0x10, 0x20, 0x30
      // becomes 0xFF302010.
      to[x] = 0xFF000000u | (uint32_t{from[2]} << 16) | (uint32_t{from[1]} << 8) | from[0];
    }
  }
  return std::make_shared<const BitmapObj>(std::move(*out));
}

}  // namespace

HBRUSH CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib, UINT usage) {
  if (CallFails("CreateDIBPatternBrushPt", packedDib.size(), usage)) return kNoHandle;
  if (usage != DIB_RGB_COLORS) return kNoHandle;
  BrushObj brush;
  brush.style = BS_DIBPATTERNPT;
  // The brush holds its own converted copy, so the caller may free the packed bytes after the
  // call.
  brush.pattern = PatternOf(packedDib);
  if (!brush.pattern) return kNoHandle;
  return Add(std::move(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (CallFails("CreateBrushIndirect", brush ? brush->lbStyle : 0u, brush ? brush->lbColor : 0u)) return kNoHandle;
  if (!brush) return kNoHandle;
  BrushObj b;
  b.style = brush->lbStyle;
  b.color = brush->lbColor & 0xFFFFFF;
  if (brush->lbStyle == BS_DIBPATTERNPT) {
    // lbHatch points at a packed DIB whose length its header gives.
    const auto* packed = reinterpret_cast<const uint8_t*>(brush->lbHatch);
    if (!packed) return kNoHandle;
    // The length is not known yet, so only a fixed-size header is read first. The caller must have
    // at least that many bytes behind lbHatch.
    const auto header = dib::ReadInfoHeader(std::span(packed, dib::kInfoHeaderSize));
    if (!header) return kNoHandle;
    const size_t image = dib::ImageBytes(*header);
    if (image == 0) return kNoHandle;
    // An 8×8 24-bit DIB with a 40-byte header and no colour table comes to 40 + 0 + 8 * 24 = 232
    // bytes.
    const size_t total = header->biSize + dib::PaletteEntries(*header) * sizeof(RGBQUAD) + image;
    b.pattern = PatternOf(std::span(packed, total));
    if (!b.pattern) return kNoHandle;
  } else if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) {
    return kNoHandle;
  }
  return Add(std::move(b));
}

// Tries the handle as each kind in turn and swaps it into the matching place in the DC state. The
// handle is stored for reporting back and the shared pointer for use, so a selected object
// outlives the deletion of its handle. The previous handle is returned so that the caller can
// restore it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (CallFails("SelectObject", hdc, object)) return kNoHandle;
  auto dc = Find<DcObj>(hdc);
  auto found = FindObject(object);
  if (!dc || !found) return kNoHandle;
  DcState& s = dc->state;
  if (auto pen = Find<PenObj>(object)) {
    const HGDIOBJ previous = s.pen;
    s.pen = object;
    s.penObj = std::move(pen);
    return previous;
  }
  if (auto brush = Find<BrushObj>(object)) {
    const HGDIOBJ previous = s.brush;
    s.brush = object;
    s.brushObj = std::move(brush);
    return previous;
  }
  if (auto bitmap = Find<BitmapObj>(object)) {
    if (!dc->memory) return kNoHandle;  // only memory DCs take bitmaps
    const HGDIOBJ previous = s.bitmap;
    s.bitmap = object;
    s.bitmapObj = std::move(bitmap);
    return previous;
  }
  if (auto font = Find<FontObj>(object)) {
    // A DC that has had no font selected reports the stock system font, which gives the caller a
    // real handle to select back later.
    const HGDIOBJ previous = s.font != kNoHandle ? s.font : StockObject(SYSTEM_FONT);
    s.font = object;
    s.fontObj = std::move(font);
    return previous;
  }
  // A region replaces the clip, and what comes back is the result of SelectClip cast to a handle,
  // not a previous object.
  if (Find<RegionObj>(object)) return static_cast<HGDIOBJ>(SelectClip(hdc, object, RGN_COPY));
  return kNoHandle;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  if (CallFails("GetCurrentObject", hdc, type)) return kNoHandle;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return kNoHandle;
  switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_BITMAP: return dc->state.bitmap;
    // Uses the same substitute as SelectObject, so both calls agree on the font of a fresh DC.
    case OBJ_FONT: return dc->state.font != kNoHandle ? dc->state.font : StockObject(SYSTEM_FONT);
    default: return kNoHandle;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  if (CallFails("DeleteObject", object)) return FALSE;
  if (Find<DcObj>(object)) return FALSE;  // DCs go with DeleteDC
  // A DC still holding the object keeps its record alive; the handle goes.
  return RemoveObject(object) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ object) {
  if (CallFails("GetObjectType", object)) return 0;
  const auto found = FindObject(object);
  if (!found) return 0;
  // The case numbers are positions in the object's variant, and whatever is not listed is read as
  // a DC. Reordering or adding alternatives means changing this switch too, as std::get throws on
  // a mismatch.
  switch (found->value.index()) {
    case 0: return std::get<PenObj>(found->value).dashes.empty() ? OBJ_PEN : OBJ_EXTPEN;
    case 1: return OBJ_BRUSH;
    case 2: return OBJ_BITMAP;
    case 3: return OBJ_REGION;
    case 5: return OBJ_FONT;
    default: return std::get<DcObj>(found->value).memory ? OBJ_MEMDC : OBJ_DC;
  }
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (CallFails("GetObjectA", object, size)) return 0;
  // A null out asks for the record size. A buffer that is too small gets 0 and is left untouched,
  // so a record is never written in part.
  auto put = [&](const auto& record) -> int {
    constexpr int bytes = static_cast<int>(sizeof(record));
    if (!out) return bytes;
    if (size < bytes) return 0;
    std::memcpy(out, &record, sizeof(record));
    return bytes;
  };
  if (auto b = Find<BitmapObj>(object)) {
    BITMAP r;
    r.bmWidth = b->width;
    r.bmHeight = b->height;
    r.bmWidthBytes = static_cast<LONG>(b->StoredRowBytes());
    r.bmBitsPixel = static_cast<uint16_t>(b->bitCount);
    // This is the lowest address of the storage, not firstRow, so for a bottom-up bitmap it points
    // at the bottom row.
    r.bmBits = b->storage;
    return put(r);
  }
  if (auto p = Find<PenObj>(object)) {
    LOGPEN r;
    // Strips the type bits, such as the PS_GEOMETRIC that CreatePen adds to wide pens, leaving the
    // line style.
    r.lopnStyle = p->style & PS_STYLE_MASK;
    // The clamp keeps the width within the range of LONG before the cast.
    r.lopnWidth = {static_cast<LONG>(ClampCoordinate(p->width, 2.0e9)), 0};
    r.lopnColor = p->color;
    return put(r);
  }
  if (auto font = Find<FontObj>(object)) return put(font->log);
  if (auto br = Find<BrushObj>(object)) {
    LOGBRUSH r;
    r.lbStyle = br->style;
    r.lbColor = br->color;
    return put(r);
  }
  return 0;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE32 section,
                         DWORD offset) {
  // Cleared before the first check, so that each failing return leaves the caller with null rather
  // than a stale pointer.
  if (bits) *bits = nullptr;
  if (CallFails("CreateDIBSection", hdc, info ? info->bmiHeader.biWidth : 0, info ? info->bmiHeader.biHeight : 0,
                info ? info->bmiHeader.biBitCount : 0, section, offset)) {
    return kNoHandle;
  }
  if (!info || usage != DIB_RGB_COLORS) return kNoHandle;
  // The offset into a section is a whole number of DWORDs; without a
  // section there is none.
  if (section == kNoHandle ? offset != 0 : offset % sizeof(DWORD) != 0) return kNoHandle;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // INT32_MIN has no positive counterpart, so negating it on the next line would overflow.
  if (h.biCompression != dib::kBiRgb || h.biHeight == 0 || h.biHeight == INT32_MIN) return kNoHandle;
  // The sign gives the row order: 480 means 480 rows stored bottom-up, -480 the same number stored
  // top-down.
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Without a section the bitmap owns zeroed memory; with one, the section value is used as the
  // file descriptor to map.
  auto bitmap = section == kNoHandle
                    ? NewBitmap(h.biWidth, height, h.biBitCount, h.biHeight > 0)
                    : NewSectionBitmap(h.biWidth, height, h.biBitCount, h.biHeight > 0, static_cast<int>(section), offset);
  if (!bitmap) return kNoHandle;
  if (bitmap->bitCount == 1) bitmap->mono = {info->bmiColors[0], info->bmiColors[1]};
  // Read before the bitmap is moved into the table, and handed out only once a handle exists.
  void* storage = bitmap->storage;
  const HBITMAP handle = Add(std::move(*bitmap));
  if (handle != kNoHandle && bits) *bits = storage;
  return handle;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (CallFails("CreateCompatibleBitmap", hdc, width, height)) return kNoHandle;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return kNoHandle;
  // Compatible with a memory DC means with the bitmap it holds (at first
  // a monochrome one); with any other DC, colour.
  const BitmapObj* held = dc->memory ? dc->state.bitmapObj.get() : nullptr;
  const int bitCount = held && held->bitCount == 1 ? 1 : 32;
  auto bitmap = NewBitmap(width, height, bitCount, false);
  return bitmap ? Add(std::move(*bitmap)) : kNoHandle;
}

HBITMAP CreateBitmapIndirect(const BITMAP* record) {
  if (CallFails("CreateBitmapIndirect", record ? record->bmWidth : 0, record ? record->bmHeight : 0,
                record ? record->bmBitsPixel : 0)) {
    return kNoHandle;
  }
  // Only single-plane bitmaps are taken; depths are left for NewBitmap to check.
  if (!record || record->bmPlanes != 1) return kNoHandle;
  auto bitmap = NewBitmap(record->bmWidth, record->bmHeight, record->bmBitsPixel, false);
  if (!bitmap) return kNoHandle;
  if (record->bmBits) {
    // The caller's rows are word-aligned; ours are padded to 4 bytes.
    const size_t used = (static_cast<size_t>(record->bmWidth) * record->bmBitsPixel + 7) / 8;
    // The sign is tested first, since a negative width would turn into a huge size_t and pass. A
    // mono row of 10 pixels uses (10 + 7) / 8 = 2 bytes, so a smaller stride is refused.
    if (record->bmWidthBytes < 0 || static_cast<size_t>(record->bmWidthBytes) < used) return kNoHandle;
    const auto* from = static_cast<const uint8_t*>(record->bmBits);
    // Only the used bytes of each row are copied; the padding of the new bitmap stays zero, and
    // source padding is never read.
    for (int y = 0; y < record->bmHeight; ++y) {
      std::memcpy(bitmap->firstRow + y * bitmap->rowStep, from + static_cast<size_t>(y) * record->bmWidthBytes,
                  used);
    }
  }
  return Add(std::move(*bitmap));
}

}  // namespace vd::gdi
