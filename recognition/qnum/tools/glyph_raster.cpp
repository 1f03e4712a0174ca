/*
 * Renders text with FreeType in monochrome and crops the result to its ink plus a margin. Open
 * loads the font and is the only way to get a raster. Draw first loads every glyph, keeping its
 * bitmap and the common ink bounds, and only then sizes the canvas and copies the pixels in.
 */
#include "recognition/qnum/tools/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

namespace qnum::tools {

struct GlyphRaster::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face belongs to the library, so it is released first. The null checks cover an Open that
  // failed halfway.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

GlyphRaster::GlyphRaster(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphRaster::~GlyphRaster() = default;

std::unique_ptr<GlyphRaster> GlyphRaster::Open(const std::string& fontPath) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Face(impl->library, fontPath.c_str(), 0, &impl->face) != 0) return nullptr;
  return std::unique_ptr<GlyphRaster>(new GlyphRaster(std::move(impl)));
}

bool GlyphRaster::HasGlyph(char32_t c) const { return FT_Get_Char_Index(impl_->face, c) != 0; }

bool GlyphRaster::Draw(std::u32string_view text, int pixelSize, int margin, Canvas& out, int extraAdvance) {
  FT_Face face = impl_->face;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  struct Placed {
    int x, y, w, h, pitch;
    std::vector<std::uint8_t> rows;
  };
  std::vector<Placed> glyphs;
  int pen = 0, x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (char32_t c : text) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 && c != U' ') return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // FreeType measures bitmap_top upwards from the baseline; negating it gives a y that grows
    // downwards like the canvas.
    Placed p{pen + face->glyph->bitmap_left, -face->glyph->bitmap_top, static_cast<int>(bm.width),
             static_cast<int>(bm.rows), std::abs(bm.pitch), {}};
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && p.w > 0) return false;
    // The pixels are copied because the next FT_Load_Glyph reuses the face's glyph slot.
    p.rows.assign(bm.buffer, bm.buffer + static_cast<std::size_t>(p.pitch) * p.h);
    if (p.w > 0 && p.h > 0) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x + p.w);
      y1 = std::max(y1, p.y + p.h);
    }
    // The advance is in 64ths of a pixel: 704 moves the pen by 11.
    pen += static_cast<int>(face->glyph->advance.x >> 6) + extraAdvance;
    glyphs.push_back(std::move(p));
  }
  // The bounds are still inverted when no glyph had ink, so text made only of blanks fails.
  if (x1 < x0) return false;
  out.width = x1 - x0 + 2 * margin;
  out.height = y1 - y0 + 2 * margin;
  out.ink.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  for (const Placed& p : glyphs)
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        if ((p.rows[static_cast<std::size_t>(y) * p.pitch + x / 8] >> (7 - x % 8)) & 1)
          out.ink[static_cast<std::size_t>(p.y - y0 + margin + y) * out.width + (p.x - x0 + margin + x)] = 1;
  return true;
}

}  // namespace qnum::tools
