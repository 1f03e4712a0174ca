#include "folvex/render/render_text_font.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "folvex/cos/file/draw_decodes.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_dc.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_text_decode.h"
#include "folvex/render/render_text_glyph_names.h"
#include "folvex/render/render_text_programs.h"
#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_tounicode.h"

namespace folvex {
namespace {

constexpr int kPlatformMac = 1, kPlatformWindows = 3;
constexpr int kWindowsSymbol = 0, kWindowsUnicode = 1, kMacRoman = 0;
// Descriptor flags.
constexpr int32_t kFlagSymbolic = 4;

bool SjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes of the code starting at codes[i] under the flag word.
uint8_t CodeLength(std::string_view codes, size_t i, uint32_t flag) {
  const uint32_t family = flag & ~kPdfCMapVertical;
  const bool sjis = (family & (kPdfCMapMsSjisMask | kPdfCMap83pv | kPdfCMap90pv | kPdfCMapAddRksj |
                               kPdfCMapExtRksj)) != 0;
  if (sjis) return SjisLead(static_cast<uint8_t>(codes[i])) && i + 1 < codes.size() ? 2 : 1;
  return i + 1 < codes.size() ? 2 : 1;  // Identity, UCS-2, JIS and embedded CMaps: two bytes
}

std::string FaceNameFor(const PdfFont& font) {
  char name[32];
  std::snprintf(name, sizeof name, "KXT_%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&font)));
  return name;
}

// Decodes a stream each drawing needs (a program, a CIDToGIDMap) within
// the document's decode budget: a stream refused or failed before is not
// decoded again, and the drawing goes on without it.
int DecodeForDrawing(const PdfFont& font, const PdfStream* stream, PdfObjRef ref, std::string* out) {
  return PdfDrawDecode(font.drawDecodes.get(), ref.number, kPdfNoMemory, [&] {
    const int status = PdfFilterDecodeText(stream, out, limits::kMaxFontProgramBytes);
    return PdfDrawDecodeResult{status, out->size(), status != kPdfOk && status != kPdfFilterDamaged};
  });
}

}  // namespace

PdfTextFont::PdfTextFont(const PdfFont& font, PdfRenderDc* dc, PdfDeviceFontCache* families) : font_(font) {
  type3_ = font.subtype == kPdfFontType3;
  composite_ = font.subtype == kPdfFontType0;
  const std::string encoding = !font.encoding.name.empty()              ? font.encoding.name
                               : !font.encoding.differences.empty()    ? std::string("/Differences")
                                                                        : std::string();
  flag_ = PdfCMapIdentify(encoding);
  vertical_ = composite_ && (flag_ & kPdfCMapVertical) != 0;
  if (composite_ && font.encoding.cmapRead) {
    // An embedded CMap that did not read leaves two-byte codes as CIDs.
    cmap_ = font.encoding.cmapRead;
    vertical_ = cmap_->vertical();
  }
  if (!composite_) differences_ = PdfFontDifferencesNames(font);
  if (type3_) {
    // A Type 3 font draws what its /Differences array names.
    for (size_t c = 0; c < differences_.size(); ++c) codeGlyphs_[c] = !differences_[c].empty();
    return;
  }
  PdfDeviceFontCacheLoad(dc, families);
  logFont_ = PdfFontBuildLogFont(font, families);
  PrepareEmbedded(dc);
  if (composite_) {
    if (font.toUnicode && !byGlyphIndex_ && font.toUnicodeStatus == 0) {
      for (const PdfToUnicodeRange& r : font.toUnicodeRanges) {
        toUnicode_.push_back(r.first | uint32_t{r.last} << 16);
        toUnicode_.push_back(r.unicode);
      }
    }
    return;
  }
  PrepareSimple();
}

void PdfTextFont::PrepareEmbedded(PdfRenderDc* dc) {
  const PdfFontDescriptor* d = composite_ ? (font_.descendant ? font_.descendant->descriptor.get() : nullptr)
                                          : font_.descriptor.get();
  if (d == nullptr || d->fontFile == nullptr) return;
  // A program FreeType refuses: the substitute face draws.
  program_ = PdfKeptEmbeddedProgram(font_, *d->fontFile, [&](std::string* program) {
    return DecodeForDrawing(font_, d->fontFile.get(), d->fontFileRef, program);
  });
  if (!program_) return;
  const std::string name = FaceNameFor(font_);
  memoryFont_ = dc->AddMemoryFont(name, program_->face->bytes());
  if (!memoryFont_) {
    program_.reset();
    return;
  }
  byGlyphIndex_ = true;
  PdfLogFont lf;
  lf.weight = 400;
  lf.charSet = 1;
  lf.outPrecision = 7;
  lf.pitchAndFamily = logFont_.pitchAndFamily;
  PdfLogFontSetFace(&lf, name);
  logFont_ = lf;
  if (composite_ && font_.descendant && font_.descendant->cidToGidMap) {
    std::string map;
    if (DecodeForDrawing(font_, font_.descendant->cidToGidMap.get(), font_.descendant->cidToGidRef, &map) == 0) {
      cidToGid_.resize(map.size() / 2);
      for (size_t i = 0; i < cidToGid_.size(); ++i) {
        cidToGid_[i] = static_cast<uint16_t>(static_cast<uint8_t>(map[2 * i]) << 8 | static_cast<uint8_t>(map[2 * i + 1]));
      }
    }
  }
}

uint32_t PdfTextFont::SimpleEmbeddedGlyph(uint8_t code, const std::string& name) const {
  const PdfFtFace& f = *program_->face;
  const bool symbolic = font_.descriptor && (font_.descriptor->flags & kFlagSymbolic) != 0;
  const bool named = !font_.encoding.name.empty() || !font_.encoding.differences.empty();
  if (font_.subtype == kPdfFontTrueType) {
    // A symbolic font's own symbol map takes the code (at 0xF000 + code
    // too); otherwise the glyph name's character goes through the Unicode
    // map, else the Mac map takes the code.
    if (f.HasCharMap(kPlatformWindows, kWindowsSymbol) && (symbolic || !named)) {
      for (const uint32_t base : {0xF000u, 0u, 0xF100u, 0xF200u}) {
        if (const uint32_t g = f.GlyphOfCode(base + code, kPlatformWindows, kWindowsSymbol)) return g;
      }
    }
    if (f.HasCharMap(kPlatformWindows, kWindowsUnicode)) {
      uint32_t u = name.empty() ? 0 : PdfGlyphNameToUnicode(name);
      if (u == 0) u = PdfGlyphNameToUnicode(PdfEncodingGlyphName(PdfBaseEncoding::kStandard, code));
      if (u != 0) {
        if (const uint32_t g = f.GlyphOfCode(u, kPlatformWindows, kWindowsUnicode)) return g;
      }
    }
    if (const uint32_t g = f.GlyphOfCode(code, kPlatformMac, kMacRoman)) return g;
    if (const uint32_t g = f.GlyphOfName(name)) return g;
    for (const uint32_t base : {0xF000u, 0u}) {
      if (const uint32_t g = f.GlyphOfCode(base + code, kPlatformWindows, kWindowsSymbol)) return g;
    }
    return f.GlyphOfUnicode(code);
  }
  // Type 1 and CFF programs: by glyph name, else through the program's own
  // encoding.
  if (const uint32_t g = f.GlyphOfName(name)) return g;
  if (const uint32_t g = f.GlyphOfBuiltinCode(code)) return g;
  const uint32_t u = PdfGlyphNameToUnicode(name);
  return u != 0 ? f.GlyphOfUnicode(u) : 0;
}

void PdfTextFont::PrepareSimple() {
  const std::string_view enc = font_.encoding.name;
  const std::string_view base = font_.baseFont;
  const bool symbolFace = base.find("Symbol") != std::string_view::npos;
  const bool dingbats = base.find("Dingbats") != std::string_view::npos;
  const PdfBaseEncoding* baseEncoding = nullptr;
  static constexpr PdfBaseEncoding kWin = PdfBaseEncoding::kWinAnsi, kMac = PdfBaseEncoding::kMacRoman,
                                   kStd = PdfBaseEncoding::kStandard, kSym = PdfBaseEncoding::kSymbol;
  if (enc == "/WinAnsiEncoding") baseEncoding = &kWin;
  else if (enc == "/MacRomanEncoding") baseEncoding = &kMac;
  else if (enc == "/StandardEncoding") baseEncoding = &kStd;
  else if (byGlyphIndex_ && font_.subtype != kPdfFontTrueType) baseEncoding = nullptr;  // the program's own
  else if (symbolFace) baseEncoding = &kSym;
  else if (!dingbats) baseEncoding = font_.subtype == kPdfFontTrueType ? &kWin : &kStd;

  const auto nameOf = [&](uint8_t code) {
    std::string name = differences_[code];
    if (name.empty() && baseEncoding != nullptr) name = std::string(PdfEncodingGlyphName(*baseEncoding, code));
    return name;
  };
  // The program's face is shared with other drawings of the document.
  std::unique_lock<std::mutex> faceLock;
  if (program_) faceLock = std::unique_lock(program_->lock);
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<uint8_t>(c);
    std::string name = nameOf(code);
    // Whether the font's own encoding gives the code a glyph: the program's
    // built-in encoding (pdfTeX's ligatures and Greek letters sit at 7..13
    // there) or a name.
    const uint32_t ownGlyph = byGlyphIndex_ ? SimpleEmbeddedGlyph(code, name) : 0;
    codeGlyphs_[code] = ownGlyph != 0 || !name.empty();
    // Tabs and line ends without a glyph of their own show as spaces.
    if (!codeGlyphs_[code] && (c == 9 || c == 10 || c == 13)) {
      code = 32;
      name = nameOf(code);
    }
    if (byGlyphIndex_) {
      simple_[static_cast<size_t>(c)] =
          static_cast<char16_t>(code == c ? ownGlyph : SimpleEmbeddedGlyph(code, name));
      continue;
    }
    uint32_t u = 0;
    if (symbolFace || dingbats) {
      // Symbol faces hold their glyphs at the codes of their own encoding;
      // a /Differences name is taken back to that code.
      const int own = differences_[code].empty() ? -1 : PdfEncodingCodeOfName(PdfBaseEncoding::kSymbol, name);
      u = own >= 0 ? static_cast<uint32_t>(own) : code;
    } else {
      u = name.empty() ? code : PdfGlyphNameToUnicode(name);
    }
    simple_[static_cast<size_t>(c)] = u <= 0xFFFF ? static_cast<char16_t>(u) : u'\uFFFD';
  }
  // A table that ends before code 0, or whose first code is past its last,
  // cannot be laid on the codes: the face's own widths set the text instead.
  // One that starts below 0 still gives the codes from 0 on theirs.
  widthKnown_ = !font_.widths.empty() && font_.firstChar <= font_.lastChar && font_.lastChar >= 0 &&
                int64_t{font_.firstChar} + static_cast<int64_t>(font_.widths.size()) > 0;
  drawsBytes_ = !byGlyphIndex_ && enc.empty() && font_.encoding.differences.empty() &&
                font_.subtype == kPdfFontTrueType && !symbolFace && !dingbats;
}

float PdfTextFont::SimpleWidth(uint8_t code) const {
  if (const std::optional<float> w = PdfFontCodeWidth(font_, code)) return *w;
  return font_.descriptor ? font_.descriptor->missingWidth : 0;
}

void PdfTextFont::CompositeGlyph(uint32_t code, uint8_t bytes, PdfTextGlyph* out) const {
  const uint32_t family = cmap_ ? 0 : flag_ & ~kPdfCMapVertical;
  uint32_t cid = code;
  if (cmap_) {
    cid = cmap_->Cid(code, bytes);
  } else if (family != 0 && (family & kPdfCMapIdentity) == 0) {
    cid = PdfCMapCodeToCid(code, flag_);
  }
  const PdfCIDFont* d = font_.descendant.get();
  float width = d != nullptr ? d->defaultWidth : 0;
  if (d != nullptr) {
    for (const PdfCIDWidthRun& run : d->widthRuns) {
      if (static_cast<int64_t>(cid) < run.first || static_cast<int64_t>(cid) > run.last || run.widths.empty()) continue;
      const size_t i = run.widths.size() == 1 ? 0 : static_cast<size_t>(cid - static_cast<uint32_t>(run.first));
      if (i < run.widths.size()) width = run.widths[i];
      break;
    }
  }
  out->width = width;
  out->vertical = {d != nullptr && d->dw2.size() == 2 ? -d->dw2[1] : 1000.0f, width / 2,
                   d != nullptr && d->dw2.size() == 2 ? d->dw2[0] : 880.0f};
  if (d != nullptr) {
    for (const PdfCIDMetricRun& run : d->metricRuns) {
      if (static_cast<int64_t>(cid) < run.first || static_cast<int64_t>(cid) > run.last || run.metrics.empty()) {
        continue;
      }
      const size_t i = run.metrics.size() == 1 ? 0 : static_cast<size_t>(cid - static_cast<uint32_t>(run.first));
      if (i < run.metrics.size()) out->vertical = run.metrics[i];
      break;
    }
  }
  if (byGlyphIndex_) {
    uint32_t gid = cid;
    if (d != nullptr && d->subtype == kPdfFontCIDType2 && d->cidToGidMap) {
      gid = cid < cidToGid_.size() ? cidToGid_[cid] : 0;
    }
    out->value = static_cast<char16_t>(gid <= 0xFFFF ? gid : 0);
    return;
  }
  uint32_t u = 0;
  if ((family & kPdfCMapUnicodeMask) != 0) {
    u = code;
  } else if (d != nullptr && d->ordering.find("Japan1") != std::string::npos) {
    u = PdfCMapCidToUnicode(cid);
  }
  if (u == 0) {
    for (size_t i = 0; i + 1 < toUnicode_.size(); i += 2) {
      const uint32_t first = toUnicode_[i] & 0xFFFF, last = toUnicode_[i] >> 16;
      if (code >= first && code <= last) {
        u = toUnicode_[i + 1] + (code - first);
        break;
      }
    }
  }
  out->value = static_cast<char16_t>(u <= 0xFFFF ? u : 0xFFFD);
}

std::vector<PdfTextGlyph> PdfTextFont::Glyphs(std::string_view codes) const {
  std::vector<PdfTextGlyph> out;
  out.reserve(composite_ ? codes.size() / 2 + 1 : codes.size());
  for (size_t i = 0; i < codes.size();) {
    PdfTextGlyph g;
    if (composite_) {
      g.codeBytes = cmap_ ? cmap_->CodeLength(codes, i) : CodeLength(codes, i, flag_);
      g.code = PdfCMapCodeValue(codes, i, g.codeBytes);
      CompositeGlyph(g.code, g.codeBytes, &g);
    } else {
      g.code = static_cast<uint8_t>(codes[i]);
      g.value = simple_[g.code];
      g.width = SimpleWidth(static_cast<uint8_t>(g.code));
    }
    i += g.codeBytes;
    g.codeEnd = static_cast<uint32_t>(i);
    out.push_back(g);
  }
  return out;
}

PdfTextFont& PdfTextFontCache::Get(const PdfFont& font, PdfRenderDc* dc) {
  std::lock_guard hold(lock_);
  auto& slot = fonts_[&font];
  if (!slot) slot = std::make_unique<PdfTextFont>(font, dc, &families_);
  return *slot;
}

}  // namespace folvex
