// Predefined CMaps: flag words, character sets, converters, code-to-CID and
// CID-to-Unicode lookups and the vertical classes.
#include "folvex/resources/res_cmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "folvex/resources/res_font_data.h"
#include "folvex/resources/res_text_convert.h"

namespace folvex {
namespace {

// Turns an encoding name into one flag word and takes character codes to Unicode or to CIDs
// through constant tables. PdfCMapIdentify gives the word, and PdfCMapToCharset and
// PdfCMapCodeToCid work from that word. The string converters all end in Convert, which either
// measures the output or fills a buffer. The range lookups share FindRange and so depend on sorted
// tables. Apart from the CID table, built on the first lookup and constant afterwards, nothing is
// kept between calls.
struct NamedFlag {
  std::string_view name;
  uint32_t flag;
};

// Several names may share a word (three give kPdfCMapWinAnsi), so a word can't be turned back into
// its name. A vertical entry is its horizontal word plus the top bit, which lets callers mask that
// bit to get the family.
constexpr NamedFlag kFlags[] = {
    {"/Identity-H", kPdfCMapIdentity},
    {"/Identity-V", kPdfCMapVertical | kPdfCMapIdentity},
    {"/UniJIS-UCS2-H", kPdfCMapUniJisUcs2},
    {"/UniJIS-UCS2-V", kPdfCMapVertical | kPdfCMapUniJisUcs2},
    {"/UniJIS-UCS2-HW-H", kPdfCMapUniJisUcs2Hw},
    {"/UniJIS-UCS2-HW-V", kPdfCMapVertical | kPdfCMapUniJisUcs2Hw},
    {"/90ms-RKSJ-H", kPdfCMap90ms},
    {"/90ms-RKSJ-V", kPdfCMapVertical | kPdfCMap90ms},
    {"/90msp-RKSJ-H", kPdfCMap90msp},
    {"/90msp-RKSJ-V", kPdfCMapVertical | kPdfCMap90msp},
    {"/H", kPdfCMapJis},
    {"/V", kPdfCMapVertical | kPdfCMapJis},
    {"/Differences", kPdfCMapWinAnsi},
    {"/WinAnsiEncoding", kPdfCMapWinAnsi},
    {"/MacRomanEncoding", kPdfCMapMacRoman},
    {"/83pv-RKSJ-H", kPdfCMap83pv},
    {"/90pv-RKSJ-H", kPdfCMap90pv},
    {"/Add-RKSJ-H", kPdfCMapAddRksj},
    {"/Add-RKSJ-V", kPdfCMapVertical | kPdfCMapAddRksj},
    {"/Ext-RKSJ-H", kPdfCMapExtRksj},
    {"/Ext-RKSJ-V", kPdfCMapVertical | kPdfCMapExtRksj},
    {"/MacExpertEncoding", kPdfCMapWinAnsi},
};

// The table of each flag word, and where a vertical one falls back to
// (UniJIS-UCS2-HW-V straight to UniJIS-UCS2-H).
struct CidTable {
  uint32_t flag;
  std::string_view file;
  // 0 ends the chain; any other value must be the flag of another row.
  uint32_t fallback;
};

constexpr CidTable kCidTables[] = {
    {kPdfCMap83pv, "83pv-RKSJ-H", 0},
    {kPdfCMap90pv, "90pv-RKSJ-H", 0},
    {kPdfCMapAddRksj, "Add-RKSJ-H", 0},
    {kPdfCMapExtRksj, "Ext-RKSJ-H", 0},
    {kPdfCMapJis, "H", 0},
    {kPdfCMap90ms, "90ms-RKSJ-H", 0},
    {kPdfCMap90msp, "90msp-RKSJ-H", 0},
    {kPdfCMapUniJisUcs2, "UniJIS-UCS2-H", 0},
    {kPdfCMapUniJisUcs2Hw, "UniJIS-UCS2-HW-H", kPdfCMapUniJisUcs2},
    {kPdfCMapVertical | kPdfCMapAddRksj, "Add-RKSJ-V", kPdfCMapAddRksj},
    {kPdfCMapVertical | kPdfCMapExtRksj, "Ext-RKSJ-V", kPdfCMapExtRksj},
    {kPdfCMapVertical | kPdfCMapJis, "V", kPdfCMapJis},
    {kPdfCMapVertical | kPdfCMap90ms, "90ms-RKSJ-V", kPdfCMap90ms},
    {kPdfCMapVertical | kPdfCMap90msp, "90msp-RKSJ-V", kPdfCMap90msp},
    {kPdfCMapVertical | kPdfCMapUniJisUcs2, "UniJIS-UCS2-V", kPdfCMapUniJisUcs2},
    {kPdfCMapVertical | kPdfCMapUniJisUcs2Hw, "UniJIS-UCS2-HW-V", kPdfCMapUniJisUcs2},
};

// Runs of Unicode values sharing one vertical class, in order.
struct ClassRun {
  uint16_t first, last;
  int32_t cls;
};

// FindRange searches this by halves, so a new run must go in its sorted place and overlap no
// neighbour.
constexpr ClassRun kVerticalClasses[] = {
    {0x0020, 0x0021, 0x48},   {0x0022, 0x0022, 0x448},  {0x0023, 0x0023, 0x48},   {0x0024, 0x0024, 0x448},
    {0x0025, 0x0026, 0x48},   {0x0027, 0x0027, 0x440},  {0x0028, 0x002C, 0x48},   {0x002D, 0x002D, 0x440},
    {0x002E, 0x002E, 0x48},   {0x002F, 0x002F, 0x448},  {0x0030, 0x0039, 0x40},   {0x003A, 0x003C, 0x48},
    {0x003D, 0x003D, 0x448},  {0x003E, 0x003F, 0x48},   {0x0040, 0x0040, 0x448},  {0x0041, 0x005A, 0x8040},
    {0x005B, 0x005B, 0x48},   {0x005C, 0x005C, 0x448},  {0x005D, 0x005D, 0x48},   {0x005E, 0x0060, 0x448},
    {0x0061, 0x007A, 0x8040}, {0x007B, 0x007D, 0x48},   {0x007E, 0x007E, 0x448},  {0x00A2, 0x00A3, 0x48},
    {0x00A5, 0x00A6, 0x48},   {0x00AC, 0x00AC, 0x48},   {0x00AF, 0x00AF, 0x448},  {0x20A9, 0x20A9, 0x48},
    {0xFF61, 0xFF65, 0x48},   {0xFF66, 0xFF6F, 0x8050}, {0xFF70, 0xFF70, 0x8073}, {0xFF71, 0xFF9D, 0x8050},
    {0xFF9E, 0xFF9F, 0x8053}, {0xFFA0, 0xFFA0, 0x40},   {0xFFA1, 0xFFBE, 0x8040}, {0xFFC2, 0xFFC7, 0x8040},
    {0xFFCA, 0xFFCF, 0x8040}, {0xFFD2, 0xFFD7, 0x8040}, {0xFFDA, 0xFFDC, 0x8040}, {0xFFE8, 0xFFEE, 0x40},
};

// The entry of sorted ranges whose first..last holds key, or null. A
// search for the last entry that starts at or below key, so the table's
// last entry is found like any other.
template <typename Range>
const Range* FindRange(std::span<const Range> ranges, uint32_t key) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), key,
                             [](uint32_t k, const Range& r) { return k < static_cast<uint32_t>(r.first); });
  if (it == ranges.begin()) return nullptr;
  --it;
  // The entry found may end before key, which then lies in a gap: 0x7F reaches the run 0x7E..0x7E
  // and gives null.
  return key <= static_cast<uint32_t>(it->last) ? &*it : nullptr;
}

// Compares the whole word, vertical bit included. Identity and the simple encodings have no row
// and give null.
const CidTable* TableOf(uint32_t flag) {
  for (const CidTable& table : kCidTables) {
    if (table.flag == flag) return &table;
  }
  return nullptr;
}

int32_t Convert(std::span<char16_t> out, bool convert, const char* input, int32_t mode) {
  if (input == nullptr) return -1;
  const std::string_view source(input, std::strlen(input));
  // The empty span asks for a count only. One unit is added for the terminator and the sum is
  // doubled to bytes, so 3 units give 8.
  if (!convert) return (PdfTextConvertToUtf16(source, {}, mode) + 1) * 2;
  // An empty span would make the converter count, as in the measuring call, and report units that
  // were never written.
  if (out.empty()) return 0;
  return PdfTextConvertToUtf16(source, out, mode);
}

}  // namespace

uint32_t PdfCMapIdentify(std::string_view name) {
  for (const NamedFlag& entry : kFlags) {
    if (entry.name == name) return entry.flag;
  }
  return 0;
}

int32_t PdfCMapToCharset(uint32_t flag) {
  // Without the vertical bit, both writing directions of a CMap get the same character set.
  const uint32_t family = flag & ~kPdfCMapVertical;
  if (family == kPdfCMapWinAnsi || family == kPdfCMapMacRoman) return kPdfCharsetAnsi;
  constexpr uint32_t kJapanese[] = {kPdfCMap83pv,     kPdfCMap90pv,  kPdfCMapAddRksj, kPdfCMapExtRksj,
                                    kPdfCMapJis,      kPdfCMapIdentity, kPdfCMap90ms, kPdfCMap90msp,
                                    kPdfCMapUniJisUcs2, kPdfCMapUniJisUcs2Hw};
  // The match is on the whole family word, not on single bits, so 0 or a mix of families gives the
  // default set.
  if (std::find(std::begin(kJapanese), std::end(kJapanese), family) != std::end(kJapanese)) return kPdfCharsetShiftJis;
  return kPdfCharsetDefault;
}

// This and the one-line converters after it differ only in the mode they hand to Convert.
int32_t PdfCMap90pvToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfText90pv);
}
int32_t PdfCMap83pvToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfText83pv);
}
int32_t PdfCMapSjisToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfTextCp932);
}
int32_t PdfCMapExtRksjToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfTextExtRksj);
}
int32_t PdfCMapAddRksjToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfTextAddRksj);
}
int32_t PdfCMapWinAnsiToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfTextWinAnsi);
}
int32_t PdfCMapMacRomanToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  return Convert(out, convert, input, kPdfTextMacRoman);
}

int32_t PdfCMapJisToUnicode(std::span<char16_t> out, bool convert, const char* input) {
  if (input == nullptr) return -1;
  // Bare two-byte JIS starts in JIS X 0208: the escape is put in front.
  auto inRow = [](char c) { return c >= 0x21 && c <= 0x7E; };
  // The second byte is read only when the first passes, so an empty string stops at its NUL. Text
  // that already starts with an escape (0x1B) fails the test and goes on unchanged.
  if (inRow(input[0]) && inRow(input[1])) {
    // Measuring and converting both add the prefix, so the two calls agree on the size. Bytes 30
    // 21 become 1B 24 42 30 21.
    const std::string escaped = std::string("\x1B$B") + input;
    return Convert(out, convert, escaped.c_str(), kPdfTextIso2022Jp);
  }
  return Convert(out, convert, input, kPdfTextIso2022Jp);
}

int32_t PdfCMapHexToBytes(std::span<uint8_t> out, std::string_view hex) {
  // Counted from the characters, not the digits, so it is an upper bound: "414" asks for 10 bytes
  // and uses 4. The cap keeps the largest result at 2147483646, within int32_t.
  if (out.empty()) return static_cast<int32_t>(std::min<size_t>(hex.size(), INT32_MAX / 2 - 2) * 2 + 4);
  size_t n = 0;
  // The pending high digit, or -1 when the next digit starts a new byte.
  int high = -1;
  auto put = [&](uint8_t b) {
    if (n >= out.size()) return false;
    out[n++] = b;
    return true;
  };
  for (const char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      if (!put(static_cast<uint8_t>(high << 4 | v))) return -1;
      high = -1;
    }
  }
  // "414" ends with 4 pending and gives the bytes 41 40.
  if (high >= 0 && !put(static_cast<uint8_t>(high << 4))) return -1;
  // Taken before the two zero bytes, which need room in out but are not in the returned count.
  const size_t bytes = n;
  if (!put(0) || !put(0)) return -1;
  return static_cast<int32_t>(bytes);
}

uint16_t PdfCMapReadCode16(const uint8_t bytes[2]) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

uint16_t PdfCMapCidToUnicode(uint32_t cid) {
  // Made once, whole, before any lookup reads it (a function-local static).
  static const std::array<uint16_t, kPdfJapan1CidCount> table = [] {
    // Starts all zero, so a CID in no run reads as having no value.
    std::array<uint16_t, kPdfJapan1CidCount> t{};
    for (const PdfCidRange& run : PdfFontDataCidToUnicode()) {
      // The second bound keeps a run that reaches past the collection from writing outside the
      // array.
      for (uint32_t c = run.first; c <= run.last && c < kPdfJapan1CidCount; ++c) {
        t[c] = static_cast<uint16_t>(run.value + (c - run.first));
      }
    }
    return t;
  }();
  return cid < kPdfJapan1CidCount ? table[cid] : 0;
}

int32_t PdfCMapCodesToUnicode(std::span<char16_t> out, std::span<const uint8_t> codes,
                              std::span<const uint32_t> pairs, const PdfFont* font, int32_t* unmapped) {
  // Cleared once here and only ever set in the loop, so one missing code marks the whole call.
  if (unmapped != nullptr) *unmapped = 0;
  const PdfCIDFont* cid = font != nullptr ? font->descendant.get() : nullptr;
  const uint32_t cidType = cid != nullptr ? cid->subtype : kPdfFontOther;
  // The collection's own value where it has one, else the code.
  auto collection = [](uint16_t code) {
    const uint16_t u = PdfCMapCidToUnicode(code);
    return u != 0 ? u : code;
  };
  // An odd last byte makes no code: 5 bytes give 2.
  const size_t count = std::min(codes.size() / 2, out.size());
  for (size_t i = 0; i < count; ++i) {
    const uint16_t code = PdfCMapReadCode16(&codes[2 * i]);
    uint16_t u = code;
    if (!pairs.empty()) {
      // The first pair with this code wins. The pair 0x30420005 turns code 5 into 0x3042.
      const auto hit = std::find_if(pairs.begin(), pairs.end(), [&](uint32_t p) { return (p & 0xFFFF) == code; });
      if (hit != pairs.end()) {
        u = static_cast<uint16_t>(*hit >> 16);
      } else if (cid != nullptr && cidType == kPdfFontCIDType0) {
        // A code missing from the pairs still gets the collection's value for CIDFontType0; other
        // descendants keep the raw code and report it through unmapped.
        u = collection(code);
      } else if (cid != nullptr && unmapped != nullptr) {
        *unmapped = 1;
      }
    } else if (cidType == kPdfFontCIDType0 || cidType == kPdfFontCIDType2) {
      // Without pairs both CIDFont types use the collection, and unmapped stays 0.
      u = collection(code);
    }
    out[i] = u;
  }
  return static_cast<int32_t>(count);
}

uint16_t PdfCMapCodeToCid(uint32_t code, uint32_t flag) {
  const CidTable* table = TableOf(flag);
  // Keeps the low 16 bits of the code.
  if (table == nullptr) return static_cast<uint16_t>(code);
  // Two steps are enough, since every row named as a fallback has none of its own.
  for (int step = 0; step < 2 && table != nullptr; ++step) {
    if (const PdfCidRange* r = FindRange(PdfFontDataCMap(table->file), code)) {
      // CIDs run on with the codes: in a range from 0x20 with value 1, code 0x41 gives 1 + 0x21 =
      // 34.
      return static_cast<uint16_t>(r->value + (code - r->first));
    }
    table = table->fallback != 0 ? TableOf(table->fallback) : nullptr;
  }
  return 0;
}

int32_t PdfCMapVerticalClass(uint32_t unicode) {
  // The array is wrapped by hand because template deduction does not turn it into a span. 0x41
  // finds the run 0x41..0x5A and gives 0x8040.
  const ClassRun* run = FindRange(std::span<const ClassRun>(kVerticalClasses), unicode);
  return run != nullptr ? run->cls : 0;
}

}  // namespace folvex
