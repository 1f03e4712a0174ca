// The drawing context: device contexts with the calls, records and numbers
// of GDI (gdi_types.h), drawing into 32-bit pixel rows that the imaging kit,
// cairo (ARGB32) and Qt (QImage RGB32) share without a copy, or into DIB
// sections of 1, 24 or 32 bits.
//
// Semantics kept from GDI: coordinates are logical; a point goes through the
// world transform (GM_ADVANCED) and then the mapping (window/viewport origins
// and extents, MM_TEXT or MM_ANISOTROPIC). Path points are taken to device
// space as they are added; a geometric pen's width and dashes are read through
// the transform current when the path is stroked; a cosmetic pen is one
// device pixel. SaveDC keeps the whole state (mapping, transform, clip, path,
// selected objects, modes). Clip regions combine by AND/OR/XOR/DIFF/COPY.
// Failures return what GDI returns (FALSE, 0, ERROR, CLR_INVALID).
//
// Threads: the handle table is shared and locked; one DC is used by one
// thread at a time. Fonts are FreeType faces: programs added from memory
// under a face name, else system faces matched through fontconfig.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace vd::gdi {

// 32-bit rows, 0xFFRRGGBB in native order (cairo ARGB32 opaque, QImage
// RGB32), the same fields as the imaging kit's PixSurface. Borrowed: the DC
// never frees it, and the owner keeps it alive while the DC exists.
struct GdiSurface {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes per row
};

// What GetDeviceCaps answers, set by whoever makes the DC.
struct GdiDeviceCaps {
  int technology = DT_RASDISPLAY;
  int horzRes = 0;  // pixels
  int vertRes = 0;
  int logPixelsX = 96;
  int logPixelsY = 96;
  int bitsPixel = 32;
  int numColors = -1;  // -1: not a palette device
  int rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
  int physicalWidth = 0;  // printers: the whole sheet, in pixels
  int physicalHeight = 0;
  int physicalOffsetX = 0;  // printers: the unprintable margin, in pixels
  int physicalOffsetY = 0;
};
GdiDeviceCaps GdiScreenCaps(int width, int height, int dpi = 96);
GdiDeviceCaps GdiMemoryCaps(int width, int height);
// A raster printer page: the printable area is width × height at `dpi`,
// `margin` pixels from the sheet's edges on each side.
GdiDeviceCaps GdiRasterPrinterCaps(int width, int height, int dpi, int margin);

// DC makers. The surface DC stands for a window, a printer page or any
// caller's buffer; a DC without a surface keeps its state and draws nothing
// (the recording back end).
HDC GdiCreateSurfaceDC(const GdiSurface& surface, const GdiDeviceCaps& caps);
HDC GdiCreateNullDC(const GdiDeviceCaps& caps);
HDC CreateCompatibleDC(HDC hdc);  // kNoHandle: like the screen
BOOL DeleteDC(HDC hdc);
// Windows: the application (a Qt widget) lends its surface under a window
// handle; GetDC gives a surface DC on it and ReleaseDC deletes that DC and
// calls `present` so the widget shows what was drawn. The desktop window
// stands for the screen: its DC has screen caps and no pixels.
HWND GdiCreateWindow(const GdiSurface& surface, const GdiDeviceCaps& caps, std::function<void()> present);
BOOL GdiDestroyWindow(HWND hwnd);
HWND GetDesktopWindow();
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);  // 1 when the DC was released
int GetDeviceCaps(HDC hdc, int index);
BOOL GdiFlush();

// State.
int SaveDC(HDC hdc);                 // the new level, 0 on failure
BOOL RestoreDC(HDC hdc, int level);  // negative: relative (-1 = the last save)
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, SIZE* previous);
BOOL GetWindowExtEx(HDC hdc, SIZE* out);
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, SIZE* previous);
BOOL GetViewportExtEx(HDC hdc, SIZE* out);
BOOL SetWorldTransform(HDC hdc, const XFORM* xform);
BOOL GetWorldTransform(HDC hdc, XFORM* out);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode);
BOOL CombineTransform(XFORM* out, const XFORM* first, const XFORM* second);  // first, then second
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
BOOL SetMiterLimit(HDC hdc, float limit, float* previous);
BOOL GetMiterLimit(HDC hdc, float* out);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC hdc, POINT* out);

// Objects.
HPEN CreatePen(int style, int width, COLORREF color);
// style: PS_GEOMETRIC|PS_COSMETIC | end cap | join | PS_SOLID/PS_NULL/
// PS_USERSTYLE; a user style lists dash and gap lengths in logical units.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// A BS_DIBPATTERNPT brush from a packed DIB of `bytes` bytes.
HBRUSH CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib, UINT usage);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // the previous object, or kNoHandle
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// BITMAP for bitmaps, LOGPEN for pens, LOGBRUSH for brushes; the bytes
// written, 0 when the record does not fit or the handle is not one of those.
int GetObjectA(HGDIOBJ object, int size, void* out);

// Bitmaps. A DIB section's bits stay where *bits points until DeleteObject.
// 1-, 24- and 32-bit, BI_RGB, bottom-up or top-down. A `section` is a file
// descriptor (a file or memfd) open for reading and writing: the bits are
// then the file's bytes from `offset` on, mapped shared, so what is drawn
// is in the file. The offset must be a multiple of 4 and the file must hold
// the whole image; else no bitmap is made. Without a section the offset is 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE32 section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);  // 1-bit (mono) or 32-bit

// Paths.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL FlattenPath(HDC hdc);
BOOL WidenPath(HDC hdc);
// count 0: the number of points. Points come back in logical units.
int GetPath(HDC hdc, POINT* points, BYTE* types, int count);
BOOL StrokePath(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
BOOL SelectClipPath(HDC hdc, int mode);

// Lines and shapes: inside a path bracket they add figures, outside they
// draw with the selected pen (outline) and brush (interior).
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
BOOL PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// Regions (device units) and the clip.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN region, RECT* out);
BOOL PtInRegion(HRGN region, int x, int y);
int GetClipBox(HDC hdc, RECT* out);                // logical units
int GetClipRgn(HDC hdc, HRGN region);              // 1 clip copied, 0 none, -1 error
int SelectClipRgn(HDC hdc, HRGN region);           // kNoHandle removes the clip
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// Blits. Destination rectangles are logical; 1-bit sources reach colour
// destinations through the destination's text (0) and background (1)
// colours, colour sources reach 1-bit destinations as 1 where they equal
// the background colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// rop4 = MAKEROP4(foreground, background): the foreground where the mask
// bit is 1.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask,
             int maskX, int maskY, DWORD rop4);
// The scan lines drawn, 0 on failure. `bits` must hold every row the header
// describes. For a bottom-up DIB srcY counts from the bottom row.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  std::span<const uint8_t> bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Fonts and text. A face name resolves first to a program added from
// memory under that name, then through fontconfig (the project's aliases
// give the Windows and standard-14 names Debian's URW, Liberation and IPA
// families); an "@" face stands full-width glyphs upright in a turned run,
// in their vertical forms where the face has them ('vrt2', else 'vert').
// Text is drawn at the reference point by the text alignment, through the
// world transform and mapping; lpDx gives each character's advance in
// logical units. Inside a path bracket the glyph outlines join the path.
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* out);
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* out);
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* out);
// Bytes become UTF-16 by the font's charset: CP932 for SHIFTJIS_CHARSET,
// 0xF000 + byte for SYMBOL_CHARSET, CP1252 otherwise. With ETO_GLYPH_INDEX
// the values are glyph indices.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const int* dx);
// The glyph index of each character in the selected font (0, or 0xFFFF
// with GGI_MARK_NONEXISTING_GLYPHS, for none); an "@" face gives the
// vertical form of each character that has one. count, or GDI_ERROR.
DWORD GetGlyphIndicesW(HDC hdc, const char16_t* text, int count, uint16_t* out, DWORD flags);
// GGO_BITMAP (with GGO_GLYPH_INDEX: glyph is an index, else a character):
// the glyph of the selected font at its em in device pixels, its outline
// mapped by matrix (y up), as one bit a pixel, rows top first padded to
// four bytes, 1 for ink. Without a buffer the size it needs; with one of
// that size, the bits. GDI_ERROR for other formats, a glyph that does not
// render or too small a buffer. A glyph without ink gives size 0.
DWORD GetGlyphOutlineW(HDC hdc, UINT glyph, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                       const MAT2* matrix);
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count);
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count);
// The scalable families (fontconfig's TrueType and CFF families and the
// aliases' names), each as a TRUETYPE_FONTTYPE family; family: only that
// one, when offered. The last value proc returned (1 when none was called).
int EnumFontFamiliesA(HDC hdc, const char* family, FONTENUMPROCA proc, LPARAM data);
// A font program (TrueType, OpenType, CFF or Type 1) made usable under
// faceName (at most LF_FACESIZE - 1 bytes) in this process until removed;
// no file is written. 0 when FreeType takes no face from the bytes.
HANDLE32 GdiAddMemoryFont(std::string_view faceName, std::vector<uint8_t> program);
BOOL GdiRemoveMemoryFont(HANDLE32 handle);

}  // namespace vd::gdi
