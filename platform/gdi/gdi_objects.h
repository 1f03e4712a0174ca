// The records behind GDI handles (pens, brushes, bitmaps, regions, DCs) and
// the process-wide handle table that names them with 32-bit values.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/gdi/affine.h"
#include "platform/gdi/device_path.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/mask_scratch.h"
#include "platform/gdi/region.h"

namespace vd::gdi {

struct PenObj {
  UINT style = PS_SOLID;  // the whole style word: type, cap, join, dash style
  double width = 0;       // logical units (geometric) or pixels (cosmetic)
  COLORREF color = 0;
  std::vector<double> dashes;  // PS_USERSTYLE lengths in logical units
  bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
  bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
};

struct BitmapObj;

struct BrushObj {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  std::shared_ptr<const BitmapObj> pattern;  // BS_DIBPATTERNPT: a 32-bit copy of the DIB
};

// Pixels of 1, 24 or 32 bits. Rows are top-down from `bits`; a bottom-up
// DIB has its last stored row first, so `bits` points at the stored end
// and the step between rows is negative.
struct BitmapObj {
  int width = 0;
  int height = 0;
  int bitCount = 32;
  ptrdiff_t rowStep = 0;           // bytes from one row to the next one down
  uint8_t* firstRow = nullptr;     // the top row
  uint8_t* storage = nullptr;      // the start of the stored bits (bmBits)
  std::vector<uint8_t> own;        // storage this bitmap owns (empty for a caller's surface)
  std::shared_ptr<uint8_t> mapped; // a DIB section's file mapping, kept while the bitmap lives
  std::array<RGBQUAD, 2> mono{RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};  // 1-bit colours
  // The colours of a 4- or 8-bit blit source (a view over a caller's DIB,
  // never a selected bitmap), every index covered.
  const std::array<RGBQUAD, 256>* palette = nullptr;
  size_t StoredRowBytes() const;
};

struct RegionObj {
  Region region;
};

class FontFace;

// A logical font and the face it resolved to when it was made.
struct FontObj {
  LOGFONTA log;
  std::shared_ptr<const FontFace> face;  // null: no face at all; text draws nothing
  bool vertical = false;                 // an "@" face: full-width glyphs stand upright in a turned run
  bool boldSynth = false;                // bold asked of a face that is not
  bool italicSynth = false;              // italic asked of a face that is not
};

// Everything SaveDC keeps.
struct DcState {
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT windowOrg{};
  POINT viewportOrg{};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  Affine world;
  HPEN pen = kNoHandle;
  HBRUSH brush = kNoHandle;
  HBITMAP bitmap = kNoHandle;
  std::shared_ptr<const PenObj> penObj;
  std::shared_ptr<const BrushObj> brushObj;
  std::shared_ptr<BitmapObj> bitmapObj;
  HFONT font = kNoHandle;
  std::shared_ptr<const FontObj> fontObj;  // null: the system font
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int polyFillMode = ALTERNATE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  double miterLimit = 10;
  POINT brushOrg{};
  POINT current{};  // logical
  std::shared_ptr<const Region> clip;  // none: the whole surface
  // The path bracket: open between BeginPath and EndPath; a closed path
  // waits for the call that uses it.
  enum class PathPhase { None, Open, Closed } pathPhase = PathPhase::None;
  DevicePath path;
  bool figureOpen = false;  // a MOVETO began the current figure
  // A widened path's pixels, which its rectangles cover exactly: a clip
  // made from the path takes them as they are instead of filling the
  // rectangles again. None for any other path.
  std::shared_ptr<const Region> pathPixels;
};

struct DcObj {
  DcState state;
  std::vector<DcState> saved;
  GdiDeviceCaps caps;
  bool memory = false;
  // A surface DC draws into this bitmap over the caller's rows; it is not
  // selectable and never changes.
  std::shared_ptr<BitmapObj> surface;
  // Where shapes drawn at once are rasterised before they are painted.
  MaskScratch maskScratch;
};

struct GdiObject {
  std::variant<PenObj, BrushObj, BitmapObj, RegionObj, DcObj, FontObj> value;
  bool stock = false;  // stock objects are never deleted
};

// The handle table. Handles are (generation << 16) | slot; 0 is none.
HANDLE32 AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HANDLE32 handle);
bool RemoveObject(HANDLE32 handle);
HGDIOBJ StockObject(int index);
// The one-pixel monochrome bitmap a new memory DC holds.
HBITMAP DefaultMemoryBitmap();

template <class T>
std::shared_ptr<T> Find(HANDLE32 handle) {
  auto object = FindObject(handle);
  if (!object) return nullptr;
  T* value = std::get_if<T>(&object->value);
  return value ? std::shared_ptr<T>(object, value) : nullptr;
}

template <class T>
HANDLE32 Add(T value) {
  auto object = std::make_shared<GdiObject>();
  object->value = std::move(value);
  return AddObject(std::move(object));
}

// The bitmap a DC draws into (its surface or its selected bitmap), or null.
BitmapObj* DcTarget(DcObj& dc);
RECT DcBounds(DcObj& dc);

// The font a DC shows text with: the selected one, else the system font.
std::shared_ptr<const FontObj> DcFont(const DcState& state);
// The system font record (a default sans face, 16 logical units high).
FontObj SystemFont();

// A new bitmap owning zeroed storage; null when the size is refused.
std::optional<BitmapObj> NewBitmap(int width, int height, int bitCount, bool bottomUp);
// The same over storage that lies in a file: the file's bytes from `offset`
// of the descriptor `fd` (see MapSectionBits).
std::optional<BitmapObj> NewSectionBitmap(int width, int height, int bitCount, bool bottomUp, int fd,
                                          uint64_t offset);

}  // namespace vd::gdi
