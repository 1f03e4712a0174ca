// Which face the drawing context draws a PDF font with: the logical font
// built from the font's BaseFont, encoding and descriptor, and the cache
// of the TrueType families the context offers, which PDF names written
// without blanks are matched against.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/render_gstate.h"

namespace folvex {

struct PdfFont;
class PdfRenderDc;

// The families of a drawing context: each with its blanks removed, then as
// the context names it, sorted by the first.
struct PdfDeviceFontCache {
  std::mutex lock;
  bool loaded = false;
  std::vector<std::pair<std::string, std::string>> entries;
};

// Fills the cache once from the context's TrueType families. 0.
int PdfDeviceFontCacheLoad(PdfRenderDc* dc, PdfDeviceFontCache* cache);
// The context's name of the family whose blank-free name is face.
std::optional<std::string> PdfDeviceFontFind(PdfDeviceFontCache* cache, std::string_view face);

// True for a TrueType font with an embedded program, or a Type 0 font whose
// CIDFontType2 descendant has one.
bool PdfFontHasEmbeddedTrueType(const PdfFont& font);
// The font's own descriptor, else its descendant's; null when neither.
const struct PdfFontDescriptor* PdfFontDescriptorOf(const PdfFont& font);

// The logical font of a PDF font: face from the BaseFont (its #xx escapes
// decoded, a subset tag kept), weight 400, the encoding's charset,
// TrueType-only precision, pitch and family from the descriptor's flags,
// then the face mapping: vertical CMaps give an "@" face turned by 2700,
// standard-14 and ",Bold"/"-Italic" style suffixes become weight and
// italic, and with a cache the face is matched against the context's
// families, on a Japanese system then against the built-in table of
// Japanese font names, and with its dashes removed when both fail. Face
// names keep at most 31 bytes and their NUL.
PdfLogFont PdfFontBuildLogFont(const PdfFont& font, PdfDeviceFontCache* cache);

// The face name of a logical font (up to its NUL).
std::string_view PdfLogFontFace(const PdfLogFont& font);
// Sets the face name, cut to 31 bytes.
void PdfLogFontSetFace(PdfLogFont* font, std::string_view face);

}  // namespace folvex
