// A font made ready for showing text: its embedded program made usable by
// the drawing context (and opened here for glyph lookups), what each code
// draws (a glyph index of the program, or a character of the substitute
// face), its widths, and the lock that serialises drawing with it. One
// cache per drawing holds them, shared with the drawing's nested content.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folvex/render/render_gstate.h"
#include "folvex/render/render_text_fontname.h"
#include "folvex/render/render_text_string.h"
#include "folvex/render/render_text_type3_cache.h"
#include "folvex/resources/res_cmap_stream.h"
#include "folvex/resources/res_freetype.h"

namespace folvex {

struct PdfFont;
struct PdfEmbeddedProgram;
class PdfRenderDc;

// One shown character: what the context draws for it and its metrics.
struct PdfTextGlyph {
  char16_t value = 0;     // a glyph index (byGlyphIndex) or a UTF-16 unit
  uint32_t code = 0;      // the character code
  uint8_t codeBytes = 1;  // bytes the code took
  uint32_t codeEnd = 0;   // index after its last byte in the run
  float width = 0;        // horizontal advance, thousandths of text space
  std::array<float, 3> vertical{1000, 500, 880};  // -w1y, v1x, v1y (vertical writing)
};

class PdfTextFont {
 public:
  // Prepares font for dc; never fails (a program the context refuses is
  // drawn with the substitute face of its name).
  PdfTextFont(const PdfFont& font, PdfRenderDc* dc, PdfDeviceFontCache* families);

  std::recursive_mutex& lock() { return lock_; }
  const PdfFont& font() const { return font_; }
  bool type3() const { return type3_; }
  bool composite() const { return composite_; }
  bool vertical() const { return vertical_; }
  bool byGlyphIndex() const { return byGlyphIndex_; }
  // The codes themselves go to the context, which reads them by the face's
  // charset: a TrueType font without an encoding drawn with a substitute
  // face, whose codes are the face's own (a Type 1 font's built-in
  // encoding is not the charset's, so its codes go as characters).
  bool drawsBytes() const { return drawsBytes_; }
  // The codes a simple font has a glyph for by its own encoding.
  const PdfCodeGlyphs& codeGlyphs() const { return codeGlyphs_; }
  const PdfDifferencesNames& differences() const { return differences_; }
  // The logical font to draw with (the embedded program's face when there
  // is one), before its size is set.
  const PdfLogFont& logFont() const { return logFont_; }
  // The characters of a run of codes; widths left at 0 where the font gives
  // none (widthKnown false).
  std::vector<PdfTextGlyph> Glyphs(std::string_view codes) const;
  bool widthKnown() const { return widthKnown_; }

 private:
  void PrepareSimple();
  void PrepareEmbedded(PdfRenderDc* dc);
  uint32_t SimpleEmbeddedGlyph(uint8_t code, const std::string& name) const;
  float SimpleWidth(uint8_t code) const;
  void CompositeGlyph(uint32_t code, uint8_t bytes, PdfTextGlyph* out) const;

  const PdfFont& font_;
  std::recursive_mutex lock_;
  bool type3_ = false, composite_ = false, vertical_ = false, byGlyphIndex_ = false, widthKnown_ = true;
  bool drawsBytes_ = false;
  uint32_t flag_ = 0;  // the encoding's flag word
  std::shared_ptr<const PdfEmbeddedCMap> cmap_;  // the font's embedded CMap, when it read
  PdfDifferencesNames differences_;
  PdfLogFont logFont_;
  std::shared_ptr<const void> memoryFont_;  // keeps the program usable by the context
  std::shared_ptr<PdfEmbeddedProgram> program_;  // the same program, for lookups
  std::array<char16_t, 256> simple_{};      // what each code of a simple font draws
  PdfCodeGlyphs codeGlyphs_;
  std::vector<uint16_t> cidToGid_;          // a CIDFontType2's map, when given as a stream
  std::vector<uint32_t> toUnicode_;         // pairs: code low half, unit high half
};

class PdfTextFontCache {
 public:
  // The prepared font, made on first use.
  PdfTextFont& Get(const PdfFont& font, PdfRenderDc* dc);
  PdfType3GlyphCache& type3Glyphs() { return type3Glyphs_; }

 private:
  std::mutex lock_;
  PdfDeviceFontCache families_;
  std::map<const PdfFont*, std::unique_ptr<PdfTextFont>> fonts_;
  PdfType3GlyphCache type3Glyphs_;
};

}  // namespace folvex
