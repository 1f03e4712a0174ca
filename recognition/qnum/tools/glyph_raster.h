// Text drawn in one font at one pixel size into a 1-bit canvas, through
// FreeType. The dictionary generator draws its glyphs with it, and the
// tests draw the digit strings they recognise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qnum::tools {

// One byte per pixel, 1 = ink.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> ink;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<std::size_t>(y) * width + x];
  }
};

class GlyphRaster {
 public:
  // Null when the font cannot be opened.
  static std::unique_ptr<GlyphRaster> Open(const std::string& fontPath);
  ~GlyphRaster();
  GlyphRaster(const GlyphRaster&) = delete;
  GlyphRaster& operator=(const GlyphRaster&) = delete;

  bool HasGlyph(char32_t c) const;
  // Draws `text` on one baseline with `margin` blank pixels round it;
  // `extraAdvance` pixels are added after every character. False when a
  // character has no glyph.
  bool Draw(std::u32string_view text, int pixelSize, int margin, Canvas& out, int extraAdvance = 0);

 private:
  struct Impl;
  explicit GlyphRaster(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qnum::tools
