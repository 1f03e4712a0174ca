/*
 * Turns font programs into metrics, glyph numbers, advances, bitmaps and device paths through
 * FreeType. Open fills the metrics once; after that, each call that loads a glyph or selects a
 * character map holds the face's lock, because FreeType keeps the current size, transform, map and
 * glyph slot inside the face itself. Text output goes from a GlyphRequest through ToFreeType to
 * Rasterise, either directly or by way of a glyph cache keyed on the converted values. RenderMono
 * and AppendOutline load glyphs on their own, so the rendering methods reset the transform before
 * they let go of the face.
 */
#include "platform/gdi/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/gdi/font_vertical.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/glyph_cache.h"

namespace vd::gdi {

// A GlyphRequest as FreeType is handed it: what the rasterised glyph
// depends on, and so what a kept glyph is found by.
struct FtRequest {
  // Em size in 1/64 pixel; the matrix below is 16.16 fixed point, so 65536 stands for 1.0.
  FT_F26Dot6 em = 0;
  FT_Matrix matrix{};
  FT_Pos embolden = -1;  // -1: none
  bool mono = true;
  bool hinted = true;
};

namespace {

// Marks a slot of advances_ not yet filled; Advance never stores this value as a real advance.
constexpr int32_t kUnknownAdvance = INT32_MIN;

// Nullopt when the request passes the rasteriser's bounds.
std::optional<FtRequest> ToFreeType(const GlyphRequest& r) {
  // Written as a negated range test so that NaN, which fails every comparison, is refused before
  // the casts below; the matrix test does the same.
  if (!(r.pixelsPerEm >= 1 && r.pixelsPerEm <= kMaxGlyphBitmapEm)) return std::nullopt;
  for (const double v : r.m) {
    if (!(std::fabs(v) <= kMaxGlyphBitmapEm)) return std::nullopt;
  }
  FtRequest f;
  // The cast drops anything finer than 1/64 pixel: 12.51 gives 800.64, kept as 800, so requests
  // that differ by less can share one cached glyph.
  f.em = static_cast<FT_F26Dot6>(r.pixelsPerEm * 64);
  // FT_Matrix lists xx, xy, yx, yy, while m runs by columns, hence m[2] before m[1]. A slant of
  // {1, 0, 0.25, 1} becomes xx 65536, xy 16384, yx 0, yy 65536.
  f.matrix = FT_Matrix{static_cast<FT_Fixed>(r.m[0] * 65536), static_cast<FT_Fixed>(r.m[2] * 65536),
                       static_cast<FT_Fixed>(r.m[1] * 65536), static_cast<FT_Fixed>(r.m[3] * 65536)};
  // In 1/64 pixel: an em of 16 pixels thickened by 1/32 em gives 16 * 64 / 32 = 32, half a pixel.
  // Without emboldening the field stays at -1.
  if (r.emboldenEms > 0) f.embolden = static_cast<FT_Pos>(r.pixelsPerEm * 64 * r.emboldenEms);
  f.mono = r.smoothing == GlyphSmoothing::kMono;
  f.hinted = r.hinted;
  return f;
}

}  // namespace

uint64_t FontFace::NextSerial() {
  // Relaxed order is enough, since callers need only distinct numbers and no other data is
  // published through the counter.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<FontFace> FontFace::FromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, int index) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxFontProgramBytes) return nullptr;
  // Owned from the start, so when Open fails part way the destructor releases whatever was opened.
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<FontFace> face(new FontFace());
  // FreeType reads a memory face from the caller's buffer without copying it, so the face must
  // hold the bytes for its whole life. Members are destroyed after the destructor's body, so they
  // outlast FT_Done_Face.
  face->bytes_ = std::move(bytes);
  if (!face->Open(face->bytes_->data(), static_cast<long>(face->bytes_->size()), nullptr, index)) return nullptr;
  return face;
}

std::shared_ptr<FontFace> FontFace::FromFile(const std::string& path, int index) {
  std::shared_ptr<FontFace> face(new FontFace());
  face->path_ = path;
  if (!face->Open(nullptr, 0, path.c_str(), index)) return nullptr;
  return face;
}

FontFace::~FontFace() {
  SharedGlyphCache().Forget(serial_);
  // The face goes before its library: FT_Done_FreeType also destroys the faces still open in it,
  // and a later FT_Done_Face would free one twice.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

// Reads from path when it is given, else from data. A false return may leave library_ and face_
// set; the destructor cleans them up, so a face that failed here is to be dropped, not used.
bool FontFace::Open(const void* data, long size, const char* path, int index) {
  index_ = index;
  if (FT_Init_FreeType(&library_) != 0) return false;
  const FT_Error e = path ? FT_New_Face(library_, path, index, &face_)
                          : FT_New_Memory_Face(library_, static_cast<const FT_Byte*>(data), size, index, &face_);
  if (e != 0 || !face_) {
    face_ = nullptr;
    return false;
  }
  // Bitmap-only faces are refused, as is an em of zero, because all later work scales outlines
  // from font units.
  if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) return false;
  glyphCount_ = static_cast<uint32_t>(face_->num_glyphs > 0 ? face_->num_glyphs : 0);
  FaceMetrics& m = metrics_;
  m.unitsPerEm = face_->units_per_EM;
  m.ascender = face_->ascender;
  m.descender = face_->descender;
  if (m.ascender <= m.descender) {  // some Type 1 and CFF programs give none
    // Falls back to an em split four to one: 1000 units give 800 and -200.
    m.ascender = m.unitsPerEm * 4 / 5;
    m.descender = -m.unitsPerEm / 5;
  }
  // FreeType's height is the full line distance, so the gap is what remains beyond the ascender
  // and descender: 1200 with 800 and -200 leaves 200. A smaller height gives 0, never a negative
  // gap.
  m.lineGap = face_->height > m.ascender - m.descender ? face_->height - (m.ascender - m.descender) : 0;
  m.maxAdvance = face_->max_advance_width > 0 ? face_->max_advance_width : m.unitsPerEm;
  // A stand-by of half the widest advance, as the weight below is one taken from the style flag;
  // the OS/2 table replaces either when its value is usable.
  m.avgCharWidth = m.maxAdvance / 2;
  m.weight = (face_->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
    if (os2->xAvgCharWidth > 0) m.avgCharWidth = os2->xAvgCharWidth;
    if (os2->usWeightClass >= 100 && os2->usWeightClass <= 1000) m.weight = os2->usWeightClass;
  }
  m.italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  m.fixedPitch = FT_IS_FIXED_WIDTH(face_);
  const char* format = FT_Get_Font_Format(face_);
  m.trueType = format && std::string_view(format) == "TrueType";
  m.family = face_->family_name ? face_->family_name : "";
  bool unicode = false;
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->encoding == FT_ENCODING_UNICODE) unicode = true;
    if (map->platform_id == 3 && map->encoding_id == 0) m.symbol = true;
  }
  // A face with both kinds of map counts as a Unicode face, whatever order the maps come in.
  if (unicode) m.symbol = false;
  return true;
}

// Selecting a map changes the face, hence the lock even for a lookup. Unicode maps are tried
// first, in the face's order, and glyph 0 from one map only moves the search on to the next.
uint32_t FontFace::GlyphOfChar(uint32_t ch) const {
  std::lock_guard hold(lock_);
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->encoding == FT_ENCODING_UNICODE) {
      FT_Set_Charmap(face_, map);
      if (const FT_UInt g = FT_Get_Char_Index(face_, ch)) return g;
    }
  }
  // Symbol maps hold their codes at 0xF000 + byte; a face with only another
  // map (a Type 1 program's own encoding) is asked for the code itself.
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->encoding == FT_ENCODING_UNICODE) continue;
    FT_Set_Charmap(face_, map);
    const bool symbolMap = map->platform_id == 3 && map->encoding_id == 0;
    // For example 0x41 is looked up as 0xF041 first, and then as plain 0x41 below.
    if (symbolMap) {
      if (const FT_UInt g = FT_Get_Char_Index(face_, 0xF000 | (ch & 0xFF))) return g;
    }
    if (const FT_UInt g = FT_Get_Char_Index(face_, ch)) return g;
  }
  return 0;
}

uint32_t FontFace::VerticalGlyphOfChar(uint32_t ch) const {
  // The reading happens once per face, whichever thread asks first, and a null result is kept too,
  // so a face without vertical forms is not read again. It does not take lock_.
  std::call_once(verticalOnce_, [this] {
    vertical_ = bytes_ ? VerticalForms::FromMemory(bytes_, index_) : VerticalForms::FromFile(path_, index_);
  });
  return vertical_ ? vertical_->GlyphOf(ch) : 0;
}

double FontFace::Advance(uint32_t glyph) const {
  std::lock_guard hold(lock_);
  // Loading a glyph runs its program (a Type 1 charstring in full), so
  // each advance is read once.
  if (glyph < glyphCount_) {
    // The table is sized on first use, so faces never asked for an advance spend no memory on it.
    // A glyph number at or beyond glyphCount_ bypasses it.
    if (advances_.empty()) advances_.assign(glyphCount_, kUnknownAdvance);
    if (advances_[glyph] != kUnknownAdvance) return advances_[glyph];
  }
  // Unscaled loading leaves the metrics in font units. A failed load is not remembered, so the
  // next call tries again.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
  const FT_Pos advance = face_->glyph->metrics.horiAdvance;
  // The strict lower bound keeps the marker value out of the table; an advance that does not fit
  // 32 bits is returned but not kept.
  if (glyph < glyphCount_ && advance > kUnknownAdvance && advance <= INT32_MAX) {
    advances_[glyph] = static_cast<int32_t>(advance);
  }
  return static_cast<double>(advance);
}

bool FontFace::RenderMono(uint32_t glyph, double pixelsPerEm, const double (&m)[4], double emboldenEms,
                          MonoGlyph* out) const {
  *out = MonoGlyph{};
  if (!(pixelsPerEm >= 1 && pixelsPerEm <= kMaxGlyphBitmapEm)) return false;
  for (const double v : m) {
    if (!(std::fabs(v) <= kMaxGlyphBitmapEm)) return false;
  }
  std::lock_guard hold(lock_);
  // At 72 dots per inch a point is one pixel, so the em in pixels can be passed as a point size in
  // 26.6 form.
  if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(pixelsPerEm * 64), 72, 72) != 0) return false;
  FT_Matrix matrix{static_cast<FT_Fixed>(m[0] * 65536), static_cast<FT_Fixed>(m[2] * 65536),
                   static_cast<FT_Fixed>(m[1] * 65536), static_cast<FT_Fixed>(m[3] * 65536)};
  FT_Set_Transform(face_, &matrix, nullptr);
  // Unhinted, as text output draws the outlines: hinting snaps stems to
  // whole pixels, and thin ones (a bracket's) lose a fifth of their ink.
  bool ok = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) == 0;
  // FT_Load_Glyph has already applied the matrix, so the strength is in final pixels and is not
  // stretched or slanted with the glyph.
  if (ok && emboldenEms > 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    const auto strength = static_cast<FT_Pos>(pixelsPerEm * 64 * emboldenEms);
    FT_Outline_EmboldenXY(&face_->glyph->outline, strength, strength);
  }
  ok = ok && FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) == 0;
  // The other calls load unscaled and untransformed glyphs.
  FT_Set_Transform(face_, nullptr, nullptr);
  if (!ok) return false;
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows != 0) return false;
  // Widened to 64 bits first: 65536 by 65536 would wrap to 0 in 32 bits and pass the bound.
  if (int64_t{bitmap.width} * bitmap.rows > kMaxGlyphBitmapPixels) return false;
  out->width = static_cast<int>(bitmap.width);
  out->height = static_cast<int>(bitmap.rows);
  out->left = face_->glyph->bitmap_left;
  out->top = face_->glyph->bitmap_top;
  // Rows are padded to 32 bits: a width of 33 takes 8 bytes, of which the copy below fills 5 and
  // leaves 3 zero.
  out->stride = ((out->width + 31) / 32) * 4;
  out->bits.assign(static_cast<size_t>(out->stride) * static_cast<size_t>(out->height), 0);
  const size_t rowBytes = (static_cast<size_t>(out->width) + 7) / 8;
  for (int y = 0; y < out->height; ++y) {
    // A negative pitch means the buffer starts with the bottom row, so the top row is found at the
    // far end; either way rows come out top first.
    const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                                                 : bitmap.buffer + static_cast<ptrdiff_t>(out->height - 1 - y) * -bitmap.pitch;
    std::copy_n(row, rowBytes, out->bits.begin() + static_cast<ptrdiff_t>(y) * out->stride);
  }
  if (std::all_of(out->bits.begin(), out->bits.end(), [](uint8_t b) { return b == 0; })) {
    *out = MonoGlyph{};  // no ink at all: no box
  }
  return ok;
}

bool FontFace::RenderCoverage(uint32_t glyph, const GlyphRequest& r, GlyphCoverage* out) const {
  *out = GlyphCoverage{};
  // Rasterise leaves out untouched for a glyph with an empty bitmap, so out has to be emptied
  // before it is called.
  const std::optional<FtRequest> f = ToFreeType(r);
  return f && Rasterise(glyph, *f, out);
}

std::shared_ptr<const GlyphCoverage> FontFace::Coverage(uint32_t glyph, const GlyphRequest& r) const {
  return Coverage(glyph, r, SharedGlyphCache());
}

std::shared_ptr<const GlyphCoverage> FontFace::Coverage(uint32_t glyph, const GlyphRequest& r,
                                                        GlyphCache& cache) const {
  const std::optional<FtRequest> f = ToFreeType(r);
  if (!f) return nullptr;
  GlyphKey key;
  // The serial, not the address, identifies the face: a later face could be allocated where a
  // destroyed one stood and would then match its glyphs.
  key.face = serial_;
  key.glyph = glyph;
  key.em = f->em;
  key.matrix[0] = f->matrix.xx;
  key.matrix[1] = f->matrix.xy;
  key.matrix[2] = f->matrix.yx;
  key.matrix[3] = f->matrix.yy;
  key.embolden = f->embolden;
  key.mono = f->mono;
  key.hinted = f->hinted;
  // The maker captures locals by reference, so it may run only during this call. It takes lock_
  // through Rasterise, so Coverage must not be called with that lock held.
  return cache.Get(key, [&]() -> std::shared_ptr<const GlyphCoverage> {
    auto out = std::make_shared<GlyphCoverage>();
    if (!Rasterise(glyph, *f, out.get())) return nullptr;
    return out;
  });
}

// Expects f from ToFreeType, with its bounds checked, and an empty out. Takes lock_ itself, and
// the mutex is not recursive.
bool FontFace::Rasterise(uint32_t glyph, const FtRequest& f, GlyphCoverage* out) const {
  const bool mono = f.mono;
  std::lock_guard hold(lock_);
  if (FT_Set_Char_Size(face_, 0, f.em, 72, 72) != 0) return false;
  FT_Matrix matrix = f.matrix;
  FT_Set_Transform(face_, &matrix, nullptr);
  FT_Int32 load = FT_LOAD_NO_BITMAP;
  if (!f.hinted) load |= FT_LOAD_NO_HINTING;
  else load |= FT_LOAD_NO_AUTOHINT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  bool ok = FT_Load_Glyph(face_, glyph, load) == 0;
  if (ok && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline& outline = face_->glyph->outline;
    // Tests against -1 rather than 0, since a very slight emboldening can truncate to a strength
    // of 0.
    if (f.embolden >= 0) FT_Outline_EmboldenXY(&outline, f.embolden, f.embolden);
    // Smart dropout control with stubs: a stem or bar thinner than a pixel
    // still gets the pixel nearest to it.
    outline.flags &= ~FT_OUTLINE_IGNORE_DROPOUTS;
    // Set between load and render: loading fills in the outline's flags, and the rasteriser reads
    // them.
    outline.flags |= FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS;
  }
  ok = ok && FT_Render_Glyph(face_->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0;
  // The transform stays on the face until replaced, so it is cleared before the failure return as
  // well.
  FT_Set_Transform(face_, nullptr, nullptr);
  if (!ok) return false;
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  // Comes before the pixel mode test, so that a space succeeds with an empty box whatever mode its
  // bitmap reports.
  if (bitmap.rows == 0 || bitmap.width == 0) return true;
  if (bitmap.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY)) return false;
  if (int64_t{bitmap.width} * bitmap.rows > kMaxGlyphBitmapPixels) return false;
  out->width = static_cast<int>(bitmap.width);
  out->height = static_cast<int>(bitmap.rows);
  out->left = face_->glyph->bitmap_left;
  out->top = face_->glyph->bitmap_top;
  out->alpha.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
  // At least 2, so that the division by levels - 1 below cannot be by zero.
  const int levels = mono ? 2 : std::max(2, static_cast<int>(bitmap.num_grays));
  bool ink = false;
  for (int y = 0; y < out->height; ++y) {
    const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                                                 : bitmap.buffer + static_cast<ptrdiff_t>(out->height - 1 - y) * -bitmap.pitch;
    uint8_t* to = out->alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width);
    for (int x = 0; x < out->width; ++x) {
      // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
      const int v = mono ? ((row[x / 8] >> (7 - x % 8)) & 1) : row[x];
      // Stretches the top level to 255: a mono 1 becomes 255, and with 256 grey levels values stay
      // as they are.
      to[x] = static_cast<uint8_t>(v * 255 / (levels - 1));
      ink = ink || to[x] != 0;
    }
  }
  if (!ink) *out = GlyphCoverage{};  // no ink at all: no box
  return true;
}

namespace {

// Carries the state of one FT_Outline_Decompose run between the callbacks below. A callback
// returns non-zero once the path is full, which makes FreeType stop.
struct OutlineSink {
  const Affine* toDevice;
  DevicePath* out;
  size_t figureStart;
  // The current point in font units, before toDevice, because ConicTo computes with it in the
  // glyph's own coordinates.
  FT_Vector last{};
  bool overflow = false;

  void Add(const FT_Vector& v, BYTE type) {
    if (out->size() >= kMaxPathPoints) {
      overflow = true;
      return;
    }
    const DPoint d = toDevice->Apply(static_cast<double>(v.x), static_cast<double>(v.y));
    out->push_back({d.x, d.y, type});
    last = v;
  }
  void CloseFigure() {
    // The size test keeps the points the path held before this figure from being marked, and a
    // lone move is left without a close flag.
    if (out->size() > figureStart && out->back().type != PT_MOVETO) out->back().type |= PT_CLOSEFIGURE;
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  // FreeType reports no end of contour, so each new contour closes the one before; the last is
  // closed by AppendOutline.
  s->CloseFigure();
  s->figureStart = s->out->size();
  s->Add(*to, PT_MOVETO);
  return s->overflow ? 1 : 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->Add(*to, PT_LINETO);
  return s->overflow ? 1 : 0;
}
// A quadratic segment is the cubic with control points 2/3 of the way to
// the quadratic's control point.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const FT_Vector from = s->last;
  // From 0 to 200 with the control at 100, c1 is 0 + 200 / 3 = 66 and c2 is 200 - 66 = 134,
  // rounded to whole font units.
  const FT_Vector c1{from.x + (control->x - from.x) * 2 / 3, from.y + (control->y - from.y) * 2 / 3};
  const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
  s->Add(c1, PT_BEZIERTO);
  s->Add(c2, PT_BEZIERTO);
  s->Add(*to, PT_BEZIERTO);
  return s->overflow ? 1 : 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->Add(*c1, PT_BEZIERTO);
  s->Add(*c2, PT_BEZIERTO);
  s->Add(*to, PT_BEZIERTO);
  return s->overflow ? 1 : 0;
}

}  // namespace

bool FontFace::AppendOutline(uint32_t glyph, const Affine& toDevice, double emboldenUnits, DevicePath* out) const {
  std::lock_guard hold(lock_);
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline& outline = face_->glyph->outline;
  if (emboldenUnits > 0) {
    // The load is unscaled, so the strength is in whole font units and is applied before toDevice,
    // which then scales the thickening along with the glyph.
    const auto strength = static_cast<FT_Pos>(emboldenUnits);
    FT_Outline_EmboldenXY(&outline, strength, strength);
  }
  const size_t before = out->size();
  OutlineSink sink{&toDevice, out, before};
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  if (FT_Outline_Decompose(&outline, &funcs, &sink) != 0 || sink.overflow) {
    // Drops the contours already added, so that a caller building up a line of text keeps only
    // complete glyphs.
    out->resize(before);
    return false;
  }
  // Does nothing for a glyph without contours, such as a space, which still counts as success.
  sink.CloseFigure();
  return true;
}

}  // namespace vd::gdi
