/*
 * Builds the font objects and the page operators that lay recognised words over a scan. The two
 * halves must agree: the font gives every code a width of 500 thousandths of an em, the same half
 * em from which TextLayerContent works out its scaling, and the codes written are the UTF-16 units
 * that the ToUnicode map turns back into text. The content names the font by kTextFontName, so a
 * page's resources must tie that name to the number WriteTextLayerFont returns.
 */
#include "filters/pageengine/text_layer.h"

#include <algorithm>
#include <cstdio>

#include "platform/text_codec.h"

namespace vd::pageengine {
namespace {

// Every code is half an em wide; the horizontal scaling of each word then
// stretches it over its box.
constexpr double kGlyphWidth = 0.5;

std::string ToUnicodeMap() {
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // One range per high byte (ranges may only vary in their last byte);
  // surrogate codes are never written, so they map to nothing.
  std::vector<unsigned> highs;
  for (unsigned h = 0; h < 256; ++h) {
    if (h < 0xD8 || h > 0xDF) highs.push_back(h);
  }
  // A CMap block may hold at most 100 ranges, so the 248 high bytes left go out as blocks of 100,
  // 100 and 48.
  for (std::size_t at = 0; at < highs.size(); at += 100) {
    const std::size_t n = std::min<std::size_t>(100, highs.size() - at);
    map += std::to_string(n) + " beginbfrange\n";
    for (std::size_t i = at; i < at + n; ++i) {
      // A line such as <4100> <41FF> <4100> takes 21 characters with its newline, plus the
      // terminator.
      char line[32];
      std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", highs[i], highs[i], highs[i]);
      map += line;
    }
    map += "endbfrange\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

}  // namespace

std::uint32_t WriteTextLayerFont(PdfFileWriter& writer) {
  // All three numbers are reserved up front because the Type 0 font refers to the other two before
  // they are written.
  const std::uint32_t font = writer.Reserve();
  const std::uint32_t descendant = writer.Reserve();
  const std::uint32_t to_unicode = writer.Reserve();
  const std::string map = ToUnicodeMap();
  const bool ok =
      writer.WriteObject(font, "<</Type /Font /Subtype /Type0 /BaseFont /VdOcrText /Encoding /Identity-H "
                               "/DescendantFonts [" + std::to_string(descendant) + " 0 R] /ToUnicode " +
                                   std::to_string(to_unicode) + " 0 R>>") &&
      writer.WriteObject(descendant,
                         "<</Type /Font /Subtype /CIDFontType2 /BaseFont /VdOcrText "
                         "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> "
                         "/FontDescriptor <</Type /FontDescriptor /FontName /VdOcrText /Flags 4 "
                         "/FontBBox [0 -200 500 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                         "/CapHeight 700 /StemV 80>> /DW 500 /CIDToGIDMap /Identity>>") &&
      writer.WriteStream(to_unicode, "",
                         {reinterpret_cast<const std::uint8_t*>(map.data()), map.size()});
  return ok ? font : 0;
}

std::string TextLayerContent(const std::vector<OcrWord>& words, double points_per_pixel, double page_height) {
  if (words.empty()) return {};
  std::string out = "BT\n3 Tr\n";
  for (const auto& word : words) {
    // One two-byte code per character: characters beyond 16 bits (a
    // surrogate pair) become one U+FFFD.
    std::u16string units;
    for (const char16_t u : platform::Utf8ToUtf16(word.text)) {
      // The low half of a pair is dropped and the high half becomes U+FFFD below, so a pair yields
      // one code.
      if (u >= 0xDC00 && u <= 0xDFFF) continue;
      units.push_back(u >= 0xD800 && u <= 0xDBFF ? u'\uFFFD' : u);
    }
    // The scaling below divides by the number of codes, so it must not be zero.
    if (units.empty()) continue;
    const double size = (word.bottom - word.top) * points_per_pixel;
    const double width = (word.right - word.left) * points_per_pixel;
    if (size <= 0 || width <= 0) continue;
    // Four codes at size 10 are naturally 4 * 0.5 * 10 = 20 points wide; a box 30 points wide
    // gives a scaling of 150 percent.
    const double scaling = 100.0 * width / (static_cast<double>(units.size()) * kGlyphWidth * size);
    const double x = word.left * points_per_pixel;
    // Pixel rows count down from the top but PDF's y counts up from the bottom: at 0.24 points per
    // pixel on a 792-point page, a box bottom at pixel 1000 gives y = 552.
    const double y = page_height - word.bottom * points_per_pixel;
    out += kTextFontName;
    out += ' ' + PdfNumber(size) + " Tf " + PdfNumber(scaling) + " Tz 1 0 0 1 " + PdfNumber(x) + ' ' +
           PdfNumber(y) + " Tm <";
    for (const char16_t u : units) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
      out += hex;
    }
    out += "> Tj\n";
  }
  out += "ET\n";
  return out;
}

}  // namespace vd::pageengine
