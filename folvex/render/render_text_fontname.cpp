/*
 * Turns a PDF font's BaseFont, encoding and descriptor into the logical font to draw with. The
 * face name is narrowed in steps: escapes are decoded, style suffixes become weight and italic,
 * and what remains is looked up among the context's families, with further tries when that misses.
 * PdfDeviceFontCacheLoad has to run before PdfFontBuildLogFont for the lookup to find anything,
 * since an unloaded cache has no entries. Loading and lookup both hold the cache's own lock.
 */
#include "folvex/render/render_text_fontname.h"

#include <algorithm>
#include <cstring>

#include "folvex/render/render_dc.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_text_japanese_faces.h"
#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_font.h"

namespace folvex {
namespace {

std::string WithoutBlanks(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

// "#xx" escapes of a name decoded.
std::string Unescaped(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto hex = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // A '#' without two hex digits after it is kept as it stands. "Arial#2CBold" gives 2 << 4 | 12
    // = 44, a comma, so the name becomes "Arial,Bold" and its style suffix can be recognised
    // later.
    if (name[i] == '#' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(name[i + 1]) << 4 | hex(name[i + 2])));
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

// suffix must be the actual end of face, since only its length is used to cut the name. A weight
// or italic of 0 leaves the font's value alone.
struct StdStyle {
  const char* face;
  const char* suffix;
  int32_t weight;
  uint8_t italic;
};
constexpr StdStyle kStdStyles[] = {
    {"Courier-BoldOblique", "-BoldOblique", 700, 1},   {"Courier-Bold", "-Bold", 700, 0},
    {"Courier-Oblique", "-Oblique", 0, 1},             {"Helvetica-BoldOblique", "-BoldOblique", 700, 1},
    {"Helvetica-Bold", "-Bold", 700, 0},               {"Helvetica-Oblique", "-Oblique", 0, 1},
    {"Times-BoldItalic", "-BoldItalic", 700, 1},       {"Times-Bold", "-Bold", 700, 0},
    {"Times-Italic", "-Italic", 0, 1},
};

bool StdStyleSuffix(PdfLogFont* font) {
  // Copied first, because PdfLogFontSetFace clears the buffer that PdfLogFontFace gives a view of.
  // "Helvetica-Bold" (14 bytes) less its 5-byte suffix leaves "Helvetica" with weight 700.
  const std::string face(PdfLogFontFace(*font));
  for (const StdStyle& s : kStdStyles) {
    if (face != s.face) continue;
    PdfLogFontSetFace(font, face.substr(0, face.size() - std::strlen(s.suffix)));
    if (s.weight != 0) font->weight = s.weight;
    if (s.italic != 0) font->italic = 1;
    return true;
  }
  return false;
}

// The weight a word in the face name gives, 0 for none.
int32_t WeightWord(std::string_view face) {
  struct Word {
    const char* word;
    int32_t weight;
  };
  constexpr Word kWords[] = {{"Ultra", 800}, {"Black", 900}, {"Medium", 500}, {"Light", 300},
                             {"Heavy", 900}, {"Bold", 700},  {"Regular", 400}, {"Demi", 600}};
  // Table order decides, not the position in the name: "DemiBold" meets Bold before Demi and gives
  // 700. Case matters.
  for (const Word& w : kWords) {
    if (face.find(w.word) != std::string_view::npos) return w.weight;
  }
  return 0;
}

// A UTF-8 face cut to what the logical font holds without splitting a
// character: a few of the Japanese faces run past 31 bytes.
std::string_view Utf8FaceCut(std::string_view face, size_t room) {
  if (face.size() <= room) return face;
  // face[n] is the first byte dropped; while it is a UTF-8 continuation byte the cut moves back.
  // With three-byte characters and room 31, byte 31 is a continuation and byte 30 a lead byte, so
  // ten whole characters stay.
  size_t n = room;
  while (n > 0 && (static_cast<uint8_t>(face[n]) & 0xC0) == 0x80) --n;
  return face.substr(0, n);
}

}  // namespace

std::string_view PdfLogFontFace(const PdfLogFont& font) {
  return {font.faceName.data(), strnlen(font.faceName.data(), font.faceName.size() - 1)};
}

void PdfLogFontSetFace(PdfLogFont* font, std::string_view face) {
  font->faceName.fill('\0');
  const size_t n = std::min(face.size(), font->faceName.size() - 1);
  std::copy_n(face.data(), n, font->faceName.data());
}

int PdfDeviceFontCacheLoad(PdfRenderDc* dc, PdfDeviceFontCache* cache) {
  if (cache == nullptr || dc == nullptr) return 0;
  std::lock_guard hold(cache->lock);
  if (cache->loaded) return 0;
  for (const std::string& family : dc->TrueTypeFamilies()) {
    cache->entries.emplace_back(WithoutBlanks(family), family.substr(0, 31));
  }
  // PdfDeviceFontFind does a binary search on the blank-free name, so the entries must be in order
  // before loaded is set.
  std::sort(cache->entries.begin(), cache->entries.end());
  cache->loaded = true;
  return 0;
}

std::optional<std::string> PdfDeviceFontFind(PdfDeviceFontCache* cache, std::string_view face) {
  if (cache == nullptr) return std::nullopt;
  std::lock_guard hold(cache->lock);
  const auto it = std::lower_bound(cache->entries.begin(), cache->entries.end(), face,
                                   [](const auto& e, std::string_view f) { return e.first < f; });
  if (it != cache->entries.end() && it->first == face) return it->second;
  return std::nullopt;
}

const PdfFontDescriptor* PdfFontDescriptorOf(const PdfFont& font) {
  if (font.descriptor) return font.descriptor.get();
  if (font.descendant && font.descendant->descriptor) return font.descendant->descriptor.get();
  return nullptr;
}

bool PdfFontHasEmbeddedTrueType(const PdfFont& font) {
  if (font.subtype == kPdfFontTrueType) return font.descriptor && font.descriptor->fontFile != nullptr;
  if (font.subtype == kPdfFontType0 && font.descendant && font.descendant->subtype == kPdfFontCIDType2) {
    return font.descendant->descriptor && font.descendant->descriptor->fontFile != nullptr;
  }
  return false;
}

PdfLogFont PdfFontBuildLogFont(const PdfFont& font, PdfDeviceFontCache* cache) {
  PdfLogFont lf;
  lf.weight = 400;
  std::string face = Unescaped(font.baseFont);
  if (!face.empty() && face.front() == '/') face.erase(0, 1);
  PdfLogFontSetFace(&lf, face);
  const std::string encoding = !font.encoding.name.empty()                 ? font.encoding.name
                               : !font.encoding.differences.empty()       ? std::string("/Differences")
                                                                           : std::string();
  const uint32_t flag = PdfCMapIdentify(encoding);
  const bool embeddedTrueType = PdfFontHasEmbeddedTrueType(font);
  lf.charSet = static_cast<uint8_t>(embeddedTrueType ? kPdfCharsetDefault : PdfCMapToCharset(flag));
  lf.outPrecision = 7;
  if (const PdfFontDescriptor* d = PdfFontDescriptorOf(font)) {
    // Flags 3 give 1 | 0x10 = 0x11; flags 0 give 2 | 0x20 = 0x22, the same value as for a font
    // with no descriptor.
    lf.pitchAndFamily = static_cast<uint8_t>(((d->flags & 1) ? 1 : 2) | ((d->flags & 2) ? 0x10 : 0x20));
    if (!embeddedTrueType && d->italicAngle != 0) lf.italic = 1;
  } else {
    lf.pitchAndFamily = 2 | 0x20;
  }
  // The whole decoded name is searched, so a weight word past the 31 bytes the logical font keeps
  // still counts.
  if (!embeddedTrueType) {
    if (const int32_t w = WeightWord(face)) lf.weight = w;
  }
  // Vertical CMaps: the at-sign face, turned so that the run goes down.
  if ((flag & kPdfCMapVertical) != 0 && !embeddedTrueType) {
    lf.escapement = lf.orientation = 2700;
    // Cutting to 30 bytes leaves room for the at-sign within the 31 the face holds.
    if (PdfLogFontFace(lf).substr(0, 1) != "@") PdfLogFontSetFace(&lf, "@" + std::string(PdfLogFontFace(lf).substr(0, 30)));
  }
  // A standard styled name is finished here, without a look at the context's families.
  if (StdStyleSuffix(&lf)) return lf;
  const std::string current(PdfLogFontFace(lf));
  // The longer suffix has to come first: "-Bold" would also be found in "-BoldItalic", and the
  // italic would be lost. Everything from the suffix on is dropped from the name.
  for (const auto& [suffix, weight, italic] : {std::tuple{",BoldItalic", 700, 1}, std::tuple{",Bold", 700, 0},
                                               std::tuple{",Italic", 0, 1}, std::tuple{"-BoldItalic", 700, 1},
                                               std::tuple{"-Bold", 700, 0}, std::tuple{"-Italic", 0, 1}}) {
    const size_t at = current.find(suffix);
    if (at == std::string::npos) continue;
    PdfLogFontSetFace(&lf, current.substr(0, at));
    if (weight != 0) lf.weight = weight;
    if (italic != 0) lf.italic = 1;
    break;
  }
  const std::string cut(PdfLogFontFace(lf));
  if (auto found = PdfDeviceFontFind(cache, cut)) {
    PdfLogFontSetFace(&lf, *found);
    return lf;
  }
  if (PdfSystemLanguage() == 2) {
    if (const auto japanese = PdfFontJapaneseFaceMap(cut)) {
      PdfLogFontSetFace(&lf, Utf8FaceCut(*japanese, lf.faceName.size() - 1));
      return lf;
    }
  }
  // Without a dash the joined name would equal cut, which has already missed.
  if (cut.find('-') == std::string::npos) return lf;
  std::string joined;
  for (const char c : cut) {
    if (c != '-') joined.push_back(c);
  }
  if (auto found = PdfDeviceFontFind(cache, joined)) PdfLogFontSetFace(&lf, *found);
  else PdfLogFontSetFace(&lf, joined);
  return lf;
}

}  // namespace folvex
