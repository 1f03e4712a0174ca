// The TrueType rebuild: reading the kept tables, checking the glyphs,
// building the missing tables, renaming and writing the new file. Every
// read and write stays inside the table it addresses.
#include "folvex/resources/res_truetype.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <optional>

#include "folvex/cos/file/draw_decodes.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/name_hex.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_text_convert.h"
#include "platform/byte_reader.h"

namespace folvex {
namespace {

using Bytes = std::vector<uint8_t>;
using vd::platform::ByteReader;

// The tables kept, in the order the new directory lists them.
constexpr std::array<std::string_view, 13> kDirectoryOrder = {
    "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};

// Tables listed only when the program has them.
bool ListedOnlyWhenPresent(std::string_view tag) { return tag == "cvt " || tag == "fpgm" || tag == "prep"; }

// Name strings and the language of built Windows names (US English).
constexpr uint16_t kWindowsLanguage = 1033;
constexpr std::string_view kRegular = "Regular", kVersion = "Version 1.0";

// Bytes of a head table (version 1.0).
constexpr size_t kHeadLength = 54;

// The head's checkSumAdjustment makes the whole file sum to this.
constexpr uint32_t kFileChecksum = 0xB1B0AFBA;

// Big-endian writes into a table; false (nothing written) past its end.
bool PutU16(Bytes* table, size_t at, uint32_t value) {
  if (at > table->size() || table->size() - at < 2) return false;
  (*table)[at] = static_cast<uint8_t>(value >> 8);
  (*table)[at + 1] = static_cast<uint8_t>(value);
  return true;
}

bool PutU32(Bytes* table, size_t at, uint32_t value) {
  return PutU16(table, at, value >> 16) && PutU16(table, at + 2, value & 0xFFFF);
}

void AppendU16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}

void AppendU32(Bytes* out, uint32_t value) {
  AppendU16(out, value >> 16);
  AppendU16(out, value & 0xFFFF);
}

struct NameRecord {
  uint16_t platform = 0, encoding = 0, language = 0, nameId = 0;
  Bytes text;
};

class Rebuild {
 public:
  Rebuild(std::span<const uint8_t> program, const PdfTrueTypeSource& source) : program_(program), source_(source) {}

  int Run(std::string_view family, Bytes* out) {
    if (int s = ReadTables(); s != kPdfOk) return s;
    if (int s = CheckGlyphs(); s != kPdfOk) return s;
    if (vendorApple_) {
      tables_.erase("cmap");
      tables_.erase("OS/2");
      DropName();
    }
    if (!Has("cmap")) {
      tables_["cmap"] = source_.hasToUnicode ? CmapFromRanges() : DefaultCmap();
      DropName();
    }
    if (!hasName_) BuildName();
    if (!Has("post")) tables_["post"] = Post();
    if (!Has("OS/2")) {
      tables_["OS/2"] = OS2();
    } else if (source_.hasToUnicode && !source_.ranges.empty()) {
      const auto [low, high] = UnicodeBounds();
      // A short OS/2 table has no room for the indexes: it is left as it is.
      if (tables_["OS/2"].size() >= 68) {
        PutU16(&tables_["OS/2"], 64, low);
        PutU16(&tables_["OS/2"], 66, high);
      }
    }
    Rename(family);
    return Write(out);
  }

 private:
  bool Has(std::string_view tag) const { return tables_.count(std::string(tag)) != 0; }

  // The offset table and directory; each kept table copied whole.
  int ReadTables() {
    const ByteReader in(program_, false);
    const auto numTables = in.U16(4);
    if (!numTables || !in.Slice(12, uint64_t{16} * *numTables)) return kPdfTrueTypeDamaged;
    for (uint32_t i = 0; i < *numTables; ++i) {
      const uint64_t at = 12 + uint64_t{16} * i;
      const auto tagBytes = in.Slice(at, 4);
      const std::string tag(tagBytes->begin(), tagBytes->end());
      if (std::find(kDirectoryOrder.begin(), kDirectoryOrder.end(), tag) == kDirectoryOrder.end() || Has(tag)) continue;
      const auto data = in.Slice(*in.U32(at + 8), *in.U32(at + 12));
      if (!data) return kPdfTrueTypeDamaged;
      tables_[tag].assign(data->begin(), data->end());
    }
    // Without these three no font engine loads the result.
    for (const char* required : {"head", "hhea", "maxp"}) {
      if (!Has(required)) return kPdfTrueTypeDamaged;
    }
    if (tables_["head"].size() < kHeadLength) return kPdfTrueTypeDamaged;
    if (const auto os2 = tables_.find("OS/2"); os2 != tables_.end() && os2->second.size() > 62) {
      vendorApple_ = std::equal(os2->second.begin() + 58, os2->second.begin() + 62, "APPL");
    }
    if (const auto name = tables_.find("name"); name != tables_.end()) ReadNameRecords(name->second);
    return kPdfOk;
  }

  // The records of the program's name table (their strings are replaced
  // by the renaming); a table too short for its header counts as absent.
  void ReadNameRecords(const Bytes& table) {
    const ByteReader in(table, false);
    const auto count = in.U16(2);
    if (!count) return;
    hasName_ = true;
    for (uint32_t i = 0; i < *count && names_.size() < limits::kMaxTrueTypeNameRecords; ++i) {
      const uint64_t at = 6 + uint64_t{12} * i;
      const auto platform = in.U16(at), encoding = in.U16(at + 2), language = in.U16(at + 4), id = in.U16(at + 6);
      if (!platform || !encoding || !language || !id || !in.Slice(at, 12)) break;
      names_.push_back({*platform, *encoding, *language, *id, {}});
    }
  }

  void DropName() {
    tables_.erase("name");
    names_.clear();
    hasName_ = false;
  }

  // Removes the glyphs whose outline data does not fit their loca extent
  // (or whose extent lies outside glyf or runs backwards) and rewrites loca.
  int CheckGlyphs() {
    if (!Has("glyf") && !Has("loca")) return kPdfOk;
    const Bytes& maxp = tables_["maxp"];
    const Bytes& head = tables_["head"];
    const auto numGlyphs = ByteReader(maxp, false).U16(4);
    const auto locaFormat = ByteReader(head, false).U16(50);
    if (!numGlyphs || !locaFormat) return kPdfTrueTypeDamaged;
    const bool longLoca = *locaFormat == 1;
    const Bytes& loca = tables_["loca"];
    const Bytes& glyf = tables_["glyf"];
    const ByteReader locaIn(loca, false);
    auto entry = [&](uint32_t i) -> std::optional<uint32_t> {
      if (longLoca) return locaIn.U32(uint64_t{4} * i);
      const auto v = locaIn.U16(uint64_t{2} * i);
      return v ? std::optional<uint32_t>(uint32_t{*v} * 2) : std::nullopt;
    };
    struct Extent {
      uint32_t start = 0, length = 0;
      bool damaged = false;
    };
    std::vector<Extent> extents(*numGlyphs);  // by glyph index; length 0: empty
    bool anyDamaged = false;
    uint64_t soundBytes = 0;
    for (uint32_t g = 0; g < *numGlyphs; ++g) {
      const auto from = entry(g), to = entry(g + 1);
      Extent& e = extents[g];
      if (!from || !to || *to < *from || *to > glyf.size()) {
        e.damaged = true;
      } else if (*to > *from) {
        e = {*from, *to - *from, false};
        e.damaged = GlyphDamaged(std::span<const uint8_t>(glyf).subspan(e.start, e.length));
      }
      anyDamaged = anyDamaged || e.damaged;
      if (!e.damaged) soundBytes += e.length;
    }
    if (!anyDamaged) return kPdfOk;
    Bytes newGlyf, newLoca;
    try {
      newGlyf.reserve(soundBytes);
      newLoca.reserve((size_t{*numGlyphs} + 1) * (longLoca ? 4 : 2));
    } catch (const std::bad_alloc&) {
      return kPdfNoMemory;
    }
    auto put = [&](uint64_t offset) {
      if (longLoca) {
        AppendU32(&newLoca, static_cast<uint32_t>(offset));
        return true;
      }
      if (offset / 2 > 0xFFFF || offset % 2 != 0) return false;
      AppendU16(&newLoca, static_cast<uint32_t>(offset / 2));
      return true;
    };
    for (uint32_t g = 0; g < *numGlyphs; ++g) {
      if (!put(newGlyf.size())) return kPdfTrueTypeDamaged;
      const Extent& e = extents[g];
      if (!e.damaged && e.length > 0) newGlyf.insert(newGlyf.end(), glyf.begin() + e.start, glyf.begin() + e.start + e.length);
    }
    if (!put(newGlyf.size())) return kPdfTrueTypeDamaged;
    tables_["glyf"] = std::move(newGlyf);
    tables_["loca"] = std::move(newLoca);
    return kPdfOk;
  }

  // A simple glyph whose flags and coordinates need more bytes than its
  // extent holds is damaged; a composite one counts as sound.
  static bool GlyphDamaged(std::span<const uint8_t> glyph) {
    const ByteReader in(glyph, false);
    const auto contours = in.U16(0);
    if (!contours) return true;
    const auto n = static_cast<int16_t>(*contours);
    if (n < 0) return false;
    uint64_t p = n <= 1 ? 10 : 2 * uint64_t(n) + 8;
    const auto lastPoint = in.U16(p);
    const auto instructions = in.U16(p + 2);
    if (!lastPoint || !instructions) return true;
    p += 4 + uint64_t{*instructions};
    uint64_t xBytes = 0, yBytes = 0;
    for (uint32_t point = 0; point <= *lastPoint; ++point) {
      if (p >= glyph.size()) return true;
      const uint8_t flag = glyph[p++];
      const uint64_t x = (flag & 0x02) ? 1 : (flag & 0x10) ? 0 : 2;
      const uint64_t y = (flag & 0x04) ? 1 : (flag & 0x20) ? 0 : 2;
      uint64_t repeat = 0;
      if (flag & 0x08) {
        if (p >= glyph.size()) return true;
        repeat = glyph[p++];
        point += static_cast<uint32_t>(repeat);
      }
      xBytes += x * (repeat + 1);
      yBytes += y * (repeat + 1);
    }
    return glyph.size() < p + xBytes + yBytes;
  }

  // The glyph a PDF code addresses: through the CIDToGIDMap when there is
  // one, else the code itself.
  uint32_t GlyphOf(uint32_t code) const {
    if (source_.cidToGid.empty()) return code;
    const auto gid = ByteReader(source_.cidToGid, false).U16(uint64_t{2} * code);
    return gid ? *gid : 0;
  }

  std::pair<uint16_t, uint16_t> UnicodeBounds() const {
    uint16_t low = 0xFFFF, high = 0;
    for (const PdfToUnicodeRange& r : source_.ranges) {
      low = std::min(low, r.unicode);
      high = std::max(high, r.unicode);
    }
    return {low, high};
  }

  // A format 4 segment: Unicode values start..end to glyph value + delta.
  struct Segment {
    uint32_t start, end, delta;
  };

  // Unicode values in order with their glyphs, as segments of values whose
  // glyphs follow one another.
  static std::vector<Segment> Segments(const std::map<uint32_t, uint32_t>& glyphs) {
    std::vector<Segment> segments;
    for (const auto& [unicode, glyph] : glyphs) {
      const uint32_t delta = (glyph - unicode) & 0xFFFF;
      if (!segments.empty() && segments.back().end + 1 == unicode && segments.back().delta == delta) {
        segments.back().end = unicode;
      } else {
        segments.push_back({unicode, unicode, delta});
      }
    }
    return segments;
  }

  // The cmap: a format 0 table (1, 0) and a format 4 table (3, 1).
  static Bytes Cmap(const std::array<uint8_t, 256>& format0, std::vector<Segment> segments, bool padded) {
    segments.push_back({0xFFFF, 0xFFFF, 1});  // the terminator maps 0xFFFF to glyph 0
    const auto segCount = static_cast<uint32_t>(segments.size());
    uint32_t searchRange = 2;
    while (searchRange * 2 <= segCount * 2) searchRange *= 2;
    uint32_t entrySelector = 0;
    while ((2u << entrySelector) < searchRange) ++entrySelector;
    Bytes t;
    AppendU16(&t, 0);
    AppendU16(&t, 2);
    AppendU16(&t, 1), AppendU16(&t, 0), AppendU32(&t, 20);
    AppendU16(&t, 3), AppendU16(&t, 1), AppendU32(&t, 282);
    AppendU16(&t, 0), AppendU16(&t, 262), AppendU16(&t, 0);
    t.insert(t.end(), format0.begin(), format0.end());
    AppendU16(&t, 4), AppendU16(&t, 16 + 8 * segCount), AppendU16(&t, 0);
    AppendU16(&t, segCount * 2), AppendU16(&t, searchRange), AppendU16(&t, entrySelector);
    AppendU16(&t, segCount * 2 - searchRange);
    for (const Segment& s : segments) AppendU16(&t, s.end);
    AppendU16(&t, 0);
    for (const Segment& s : segments) AppendU16(&t, s.start);
    for (const Segment& s : segments) AppendU16(&t, s.delta);
    for (size_t i = 0; i < segments.size(); ++i) AppendU16(&t, 0);
    if (padded) t.resize((t.size() + 3) & ~size_t{3}, 0);
    return t;
  }

  // Unicode values of the ToUnicode ranges mapped back to the glyphs their
  // codes address (the first range naming a value wins, so ranges that
  // overlap give segments that do not).
  Bytes CmapFromRanges() const {
    std::map<uint32_t, uint32_t> glyphs;
    std::array<uint8_t, 256> format0{};
    size_t visits = 0;
    for (const PdfToUnicodeRange& r : source_.ranges) {
      if (r.unicode <= 0xFF) {
        const uint32_t glyph = GlyphOf(r.first);
        if (glyph >= r.unicode && glyph <= 0xFF && format0[r.unicode] == 0) format0[r.unicode] = static_cast<uint8_t>(glyph);
      }
      for (uint32_t code = r.first; code <= r.last && visits < limits::kMaxCmapCodeVisits; ++code, ++visits) {
        const uint32_t unicode = r.unicode + (code - r.first);
        if (unicode >= 0xFFFF) break;
        glyphs.emplace(unicode, GlyphOf(code));
      }
    }
    return Cmap(format0, Segments(glyphs), true);
  }

  // Without ToUnicode: Unicode values 0..17806 to the glyph of the same index.
  static Bytes DefaultCmap() { return Cmap({}, {{0, 17806, 0}}, false); }

  // A name table: IDs 0..7 for Macintosh Roman and for Windows Unicode;
  // the strings come from the renaming. Built even without a descriptor's
  // font name, since a font without names does not load.
  void BuildName() {
    hasName_ = true;
    names_.clear();
    for (uint16_t platform : {1, 3}) {
      for (uint16_t id = 0; id <= 7; ++id) {
        names_.push_back({platform, static_cast<uint16_t>(platform == 3 ? 1 : 0),
                          static_cast<uint16_t>(platform == 3 ? kWindowsLanguage : 0), id, {}});
      }
    }
  }

  static Bytes Post() {
    Bytes t(32, 0);
    PutU32(&t, 0, 0x00030000);
    return t;
  }

  Bytes OS2() const {
    Bytes t(88, 0);
    const auto hhea = tables_.find("hhea");
    const auto head = tables_.find("head");
    if (hhea == tables_.end() || head == tables_.end()) return t;
    const ByteReader h(hhea->second, false), e(head->second, false);
    const uint32_t ascender = h.U16(4).value_or(0), descender = h.U16(6).value_or(0), gap = h.U16(8).value_or(0);
    const uint32_t u = e.U16(18).value_or(0), half = u / 2;
    const auto [low, high] = source_.hasToUnicode && !source_.ranges.empty() ? UnicodeBounds()
                                                                              : std::pair<uint16_t, uint16_t>{32, 0xFFFF};
    const std::pair<size_t, uint32_t> fields16[] = {
        {0, 1},      {2, u},       {4, 400},   {6, 5},     {10, half},           {12, half},
        {16, ascender - half},     {18, half}, {20, half}, {24, ascender},       {28, half},
        {62, 0x40},  {64, low},    {66, high}, {68, ascender}, {70, descender},  {72, gap},
        {74, ascender}, {76, static_cast<uint32_t>(std::abs(static_cast<int16_t>(descender)))},
    };
    for (const auto& [at, v] : fields16) PutU16(&t, at, v & 0xFFFF);
    const uint8_t panose[10] = {2, 2, 6, 9, 4, 2, 5, 8, 3, 4};
    std::copy(std::begin(panose), std::end(panose), t.begin() + 32);
    PutU32(&t, 42, 0xA00002BF);
    PutU32(&t, 46, 0x68C7FCFB);
    PutU32(&t, 50, 0x00000010);
    std::copy_n("MRVK", 4, t.begin() + 58);
    PutU32(&t, 78, 0x4002009F);
    PutU32(&t, 82, 0xDFD70000);
    return t;
  }

  // Every string becomes the family name ("Regular" and "Version 1.0" for
  // IDs 2 and 5): UTF-16BE for Windows names, single bytes otherwise.
  void Rename(std::string_view family) {
    if (!hasName_) return;
    for (NameRecord& r : names_) {
      if (r.platform == 3 && r.encoding != 0 && r.encoding != 1) r.encoding = 1;
      const std::string_view text = r.nameId == 2 ? kRegular : r.nameId == 5 ? kVersion : family;
      r.text.clear();
      if (r.platform == 3) {
        const std::string bytes(text);
        std::u16string units(text.size() + 1, 0);
        const int32_t n = PdfTextConvertToUtf16(bytes, units, kPdfTextWinAnsi);
        for (size_t i = 0; i < text.size(); ++i) AppendU16(&r.text, i < static_cast<size_t>(n) ? units[i] : 0);
      } else {
        r.text.assign(text.begin(), text.end());
      }
    }
    Bytes t;
    AppendU16(&t, 0);
    AppendU16(&t, static_cast<uint32_t>(names_.size()));
    AppendU16(&t, static_cast<uint32_t>(6 + 12 * names_.size()));
    uint32_t offset = 0;
    for (const NameRecord& r : names_) {
      AppendU16(&t, r.platform), AppendU16(&t, r.encoding), AppendU16(&t, r.language), AppendU16(&t, r.nameId);
      AppendU16(&t, static_cast<uint32_t>(r.text.size())), AppendU16(&t, offset);
      offset += static_cast<uint32_t>(r.text.size());
    }
    for (const NameRecord& r : names_) t.insert(t.end(), r.text.begin(), r.text.end());
    tables_["name"] = std::move(t);
  }

  // The new file: offset table, directory, tables at 4-byte boundaries,
  // checksums over what is written and the head's adjustment.
  int Write(Bytes* out) {
    std::vector<std::string_view> listed;
    for (std::string_view tag : kDirectoryOrder) {
      if (!ListedOnlyWhenPresent(tag) || Has(tag)) listed.push_back(tag);
    }
    PutU32(&tables_["head"], 8, 0);
    const auto numTables = static_cast<uint32_t>(listed.size());
    Bytes file;
    try {
      size_t total = 12 + 16 * listed.size();
      for (std::string_view tag : listed) total += (tables_[std::string(tag)].size() + 3) & ~size_t{3};
      file.reserve(total);
    } catch (const std::bad_alloc&) {
      return kPdfNoMemory;
    }
    AppendU32(&file, 0x00010000);
    AppendU16(&file, numTables), AppendU16(&file, 128), AppendU16(&file, 3), AppendU16(&file, numTables * 16 - 128);
    uint32_t offset = 12 + 16 * numTables;
    for (std::string_view tag : listed) {
      const Bytes& t = tables_[std::string(tag)];
      file.insert(file.end(), tag.begin(), tag.end());
      AppendU32(&file, PdfTrueTypeChecksum(t));
      AppendU32(&file, offset);
      AppendU32(&file, static_cast<uint32_t>(t.size()));
      offset += static_cast<uint32_t>((t.size() + 3) & ~size_t{3});
    }
    size_t headAt = 0;
    for (std::string_view tag : listed) {
      const Bytes& t = tables_[std::string(tag)];
      if (tag == "head") headAt = file.size();
      file.insert(file.end(), t.begin(), t.end());
      file.resize((file.size() + 3) & ~size_t{3}, 0);
    }
    PutU32(&file, headAt + 8, kFileChecksum - PdfTrueTypeChecksum(file));
    *out = std::move(file);
    return kPdfOk;
  }

  std::span<const uint8_t> program_;
  const PdfTrueTypeSource& source_;
  std::map<std::string, Bytes> tables_;
  std::vector<NameRecord> names_;
  bool hasName_ = false;
  bool vendorApple_ = false;
};

// Decodes stream (object ref of font) into out, charged to file's budget
// when a file is given, else to the record of what drawings decoded.
int Decode(const PdfFont& font, const PdfStream& stream, PdfObjRef ref, PdfFile* file, size_t cap, Bytes* out) {
  if (file != nullptr && !PdfFileCanDecode(file)) return kPdfNoMemory;
  const auto run = [&] {
    PdfDecoded decoded;
    int status = PdfFilterDecode(&stream, &decoded);
    const uint64_t bytes = decoded.size();
    if (file != nullptr) PdfFileChargeDecode(file, bytes);
    if (status == kPdfOk && decoded.size() > cap) status = kPdfNoMemory;
    if (status == kPdfOk) out->assign(decoded.data(), decoded.data() + decoded.size());
    PdfFilterRelease(&stream, &decoded);
    return PdfDrawDecodeResult{status, bytes, status != kPdfOk};
  };
  if (file != nullptr) return run().status;
  return PdfDrawDecode(font.drawDecodes.get(), ref.number, kPdfNoMemory, run);
}

// The descriptor holding a TrueType program: the font's own, or its
// CIDFontType2 descendant's; null for any other font.
const PdfFontDescriptor* TrueTypeDescriptor(const PdfFont& font) {
  if (font.subtype == kPdfFontTrueType) return font.descriptor.get();
  if (font.subtype == kPdfFontType0 && font.descendant && font.descendant->subtype == kPdfFontCIDType2) {
    return font.descendant->descriptor.get();
  }
  return nullptr;
}

}  // namespace

uint32_t PdfTrueTypeChecksum(std::span<const uint8_t> table) {
  uint32_t sum = 0;
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < table.size() ? table[i + k] : 0);
    sum += word;
  }
  return sum;
}

const PdfStream* PdfFontTrueTypeProgram(const PdfFont& font) {
  const PdfFontDescriptor* descriptor = TrueTypeDescriptor(font);
  return descriptor != nullptr && descriptor->fontFile ? descriptor->fontFile.get() : nullptr;
}

int PdfFontTrueTypeInput(const PdfFont& font, PdfFile* file, Bytes* program, PdfTrueTypeSource* source) {
  const PdfStream* stream = PdfFontTrueTypeProgram(font);
  if (stream == nullptr || program == nullptr || source == nullptr) return kPdfBadArgument;
  *source = PdfTrueTypeSource{};
  if (int s = Decode(font, *stream, TrueTypeDescriptor(font)->fontFileRef, file, limits::kMaxFontProgramBytes, program); s != kPdfOk) {
    return s;
  }
  if (font.toUnicode) {
    source->hasToUnicode = true;
    // Read with the font, once.
    if (font.toUnicodeStatus != kPdfOk) return font.toUnicodeStatus;
    source->ranges = font.toUnicodeRanges;
  }
  if (font.descendant && font.descendant->cidToGidMap) {
    // 65536 CIDs of two bytes each at most.
    const PdfCIDFont& cid = *font.descendant;
    if (int s = Decode(font, *cid.cidToGidMap, cid.cidToGidRef, file, 2 * 65536, &source->cidToGid); s != kPdfOk) {
      return s;
    }
  }
  return kPdfOk;
}

std::string PdfFontFamilyName(std::string_view baseFont) {
  if (!baseFont.empty() && baseFont[0] == '/') baseFont.remove_prefix(1);
  std::string name = PdfUnescapeName(baseFont);
  name = name.substr(0, name.find('\0'));
  if (name.size() > 31) name.resize(31);
  return name;
}

int PdfTrueTypeRebuild(std::span<const uint8_t> program, std::string_view family, const PdfTrueTypeSource& source,
                       Bytes* out) {
  if (out == nullptr || program.empty() || family.empty()) return kPdfTrueTypeDamaged;
  out->clear();
  try {
    Rebuild rebuild(program, source);
    const int s = rebuild.Run(family, out);
    if (s != kPdfOk) out->clear();
    return s;
  } catch (const std::bad_alloc&) {
    out->clear();
    return kPdfNoMemory;
  }
}

}  // namespace folvex
