// The converter's tables: code page 932, JIS X 0208 and 0212, code page
// 1252 and Mac OS Roman generated at build time from the C library's iconv
// converters, with the rows where this converter differs from them written
// out below; the vendor Shift-JIS variants' own rows through their
// predefined CMaps and the collection's CID-to-Unicode map.
#include "folvex/resources/res_text_convert.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "folvex/resources/res_cmap.h"

namespace folvex {
namespace {

struct PdfTextPair {
  uint16_t code, unit;
};

#include "res_text_tables.inc"

// Where the JIS forms replace code page 932's (the Mac variants use them).
constexpr PdfTextPair kJisForms[] = {{0x815C, 0x2014}, {0x815F, 0x005C}, {0x8160, 0x301C}, {0x8161, 0x2016},
                                     {0x817C, 0x2212}, {0x8191, 0x00A2}, {0x8192, 0x00A3}, {0x81CA, 0x00AC}};
// Where this converter's JIS X 0208 and 0212 differ from the C library's.
constexpr PdfTextPair kJisX0208Rows[] = {{0x2140, 0x005C}};
constexpr PdfTextPair kJisX0212Rows[] = {{0x2237, 0x007E}};
// The last JIS X 0208 code converted (0x7425 and 0x7426 are not).
constexpr uint16_t kLastJisX0208 = 0x7424;

// JIS C 6226-1978 codes that swap with their JIS X 0208 places, then those
// that move one way.
constexpr PdfTextPair kJis1978Swaps[] = {
    {0x3033, 0x724D}, {0x3229, 0x7274}, {0x3342, 0x695A}, {0x3349, 0x5978}, {0x3376, 0x635E}, {0x3443, 0x5E75},
    {0x3452, 0x6B5D}, {0x375B, 0x7074}, {0x395C, 0x6268}, {0x3C49, 0x6922}, {0x3F59, 0x7057}, {0x4128, 0x6C4D},
    {0x445B, 0x5464}, {0x4557, 0x626A}, {0x456E, 0x5B6D}, {0x4573, 0x5E39}, {0x4676, 0x6D6E}, {0x4768, 0x6A24},
    {0x4930, 0x5B58}, {0x4B79, 0x5056}, {0x4C79, 0x692E}, {0x4F36, 0x6446}};
constexpr PdfTextPair kJis1978Moves[] = {{0x3646, 0x7421}, {0x4B6A, 0x7422}, {0x4D5A, 0x7423}, {0x6076, 0x7424}};

// The unit of code in pairs sorted by code.
std::optional<char16_t> Find(std::span<const PdfTextPair> pairs, uint32_t code) {
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), code,
                                   [](const PdfTextPair& p, uint32_t c) { return p.code < c; });
  if (it == pairs.end() || it->code != code) return std::nullopt;
  return it->unit;
}

bool In(uint32_t code, uint32_t low, uint32_t high) { return code >= low && code <= high; }
bool IsLead(uint8_t b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC); }
bool IsTrail(uint8_t b) { return In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC); }
bool IsKatakana(uint8_t b) { return In(b, 0xA1, 0xDF); }
// The rows of JIS X 0208 in Shift-JIS: symbols and kana, the kanji levels.
bool InJisRows(uint32_t code) {
  const uint32_t lead = code >> 8;
  return In(lead, 0x81, 0x84) || In(code, 0x889F, 0x9FFC) || In(lead, 0xE0, 0xEA);
}

// Rows of the vendor variants written out where their CMaps and the
// collection's CID-to-Unicode map give another value: codes first..last
// give unit (0: the code itself, a character Unicode does not have).
struct VendorFixed {
  int32_t mode;
  uint16_t first, last, unit;
};
constexpr VendorFixed kVendorFixed[] = {
    {kPdfText90pv, 0xED40, 0xED40, 0x30A3},    {kPdfText90pv, 0xED96, 0xED96, 0},
    {kPdfText83pv, 0x85DE, 0x85FC, 0},         {kPdfText83pv, 0x8640, 0x868F, 0},
    {kPdfTextExtRksj, 0x8640, 0x8640, 0x2002}, {kPdfTextExtRksj, 0x8643, 0x869D, 0},
    {kPdfTextAddRksj, 0xEC40, 0xEC40, 0x00A6}, {kPdfTextAddRksj, 0xEC67, 0xEC67, 0},
    {kPdfTextAddRksj, 0xECA7, 0xECA7, 0},      {kPdfTextAddRksj, 0xECDB, 0xECDB, 0},
    {kPdfTextAddRksj, 0xED8F, 0xED9E, 0},      {kPdfTextAddRksj, 0xEF40, 0xEF7B, 0},
};

// A vendor variant's own row: a row written out above, else the character
// of the code's CID in its CMap, the code itself when that CID has none;
// nothing without a CID.
std::optional<char16_t> VendorRow(uint32_t code, uint32_t cmap, int32_t mode) {
  for (const VendorFixed& f : kVendorFixed) {
    if (f.mode == mode && In(code, f.first, f.last)) return f.unit != 0 ? f.unit : static_cast<char16_t>(code);
  }
  const uint16_t cid = PdfCMapCodeToCid(code, cmap);
  if (cid == 0) return std::nullopt;
  const uint16_t unit = PdfCMapCidToUnicode(cid);
  return unit == 0 || unit == 0xFFFD ? static_cast<char16_t>(code) : unit;
}

// Code page 932 in the JIS X 0208 rows, with the JIS forms but for kept.
std::optional<char16_t> JisRows(uint32_t code, uint32_t kept) {
  if (!InJisRows(code)) return std::nullopt;
  if (code != kept) {
    if (const auto jis = Find(kJisForms, code)) return jis;
  }
  return Find(kCp932Pairs, code);
}

std::optional<char16_t> DoubleByte(uint32_t code, int32_t mode) {
  switch (mode) {
    case kPdfText90pv:
      if (In(code, 0x8540, 0x886D) || In(code, 0xEB40, 0xED96)) return VendorRow(code, kPdfCMap90pv, mode);
      return JisRows(code, 0x815F);
    case kPdfText83pv:
      if (In(code, 0x8540, 0x86ED) || In(code, 0xEB40, 0xECF1) || In(code, 0xED40, 0xEE9C)) {
        return VendorRow(code, kPdfCMap83pv, mode);
      }
      if ((code >> 8) == 0x87) return code == 0x877E ? std::nullopt : Find(kCp932Pairs, code);
      return JisRows(code, 0x815C);
    case kPdfTextExtRksj:
      if (In(code, 0x8540, 0x86ED)) return VendorRow(code, kPdfCMapExtRksj, mode);
      if (In(code, 0x81B8, 0x81FC) || In(code, 0x849F, 0x84BE) || In(code, 0xEA9F, 0xEAA4) ||
          In(code, 0xFA40, 0xFC4B)) {
        return std::nullopt;
      }
      return Find(kCp932Pairs, code);
    case kPdfTextAddRksj:
      if (In(code, 0xEC40, 0xECF2) || In(code, 0xED40, 0xED9E) || In(code, 0xEF40, 0xEF94)) {
        return VendorRow(code, kPdfCMapAddRksj, mode);
      }
      return JisRows(code, 0x815C);
    default:
      return Find(kCp932Pairs, code);
  }
}

// A single byte from 0x80 up that is no lead byte; none: dropped.
std::optional<char16_t> HighByte(uint8_t b, int32_t mode) {
  const bool mac = mode == kPdfText90pv || mode == kPdfText83pv;
  if (IsKatakana(b)) return Find(kCp932Pairs, b);
  if (!mac || !(b == 0x80 || b == 0xA0 || b == 0xFD || b == 0xFE)) return std::nullopt;
  if (b == 0xFD) return u'\u00A9';
  if (b == 0xFE) return u'\u2122';
  if (b == 0x80 && mode == kPdfText90pv) return u'\u005C';
  return b;  // not in the table: the byte itself
}

void ShiftJis(std::string_view s, int32_t mode, std::u16string* out) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      if (b == 0x5C && mode != kPdfTextCp932) out->push_back(u'\u00A5');
      else if (b == 0x7E && (mode == kPdfTextExtRksj || mode == kPdfTextAddRksj)) out->push_back(u'\u203E');
      else out->push_back(b);
    } else if (IsLead(b)) {
      if (i + 1 >= s.size()) {
        out->push_back(b);
        return;
      }
      const auto t = static_cast<uint8_t>(s[++i]);
      const uint32_t code = static_cast<uint32_t>(b) << 8 | t;
      const std::optional<char16_t> unit = IsTrail(t) ? DoubleByte(code, mode) : std::nullopt;
      if (unit && *unit != code) {
        out->push_back(*unit);
      } else if (unit) {
        // A character with no Unicode value of its own keeps its code behind a marker.
        out->append({u'\0', u'\x1B', static_cast<char16_t>(code)});
      } else {
        out->push_back(b);
        out->push_back(t);
      }
    } else if (const auto unit = HighByte(b, mode)) {
      out->push_back(*unit);
    }
  }
}

std::optional<char16_t> JisX0201(uint8_t b) {
  if (b == 0x5C) return u'\u00A5';
  if (b == 0x7E) return u'\u203E';
  if (In(b, 0x20, 0x7D)) return b;
  if (IsKatakana(b)) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
  return std::nullopt;
}

std::optional<char16_t> JisX0208(uint32_t code) {
  if (code > kLastJisX0208) return std::nullopt;
  if (const auto row = Find(kJisX0208Rows, code)) return row;
  return Find(kJisX0208Pairs, code);
}

std::optional<char16_t> JisX0212(uint32_t code) {
  if (const auto row = Find(kJisX0212Rows, code)) return row;
  return Find(kJisX0212Pairs, code);
}

// A JIS C 6226-1978 code at its JIS X 0208 place.
uint32_t From1978(uint32_t code) {
  for (const PdfTextPair& p : kJis1978Swaps) {
    if (p.code == code) return p.unit;
    if (p.unit == code) return p.code;
  }
  for (const PdfTextPair& p : kJis1978Moves) {
    if (p.code == code) return p.unit;
  }
  return code;
}

void Iso2022Jp(std::string_view s, std::u16string* out) {
  enum class Set { kAscii, kRoman, kKatakana, kJis1978, kJisX0208, kJisX0212 } set = Set::kAscii;
  struct Escape {
    std::string_view bytes;
    Set set;
  };
  static constexpr Escape kEscapes[] = {
      {"\x1B(B", Set::kAscii},    {"\x1B(J", Set::kRoman},    {"\x1B(H", Set::kRoman},
      {"\x1B(I", Set::kKatakana}, {"\x1B$@", Set::kJis1978},  {"\x1B$B", Set::kJisX0208},
      {"\x1B$D", Set::kJisX0208}, {"\x1B$(D", Set::kJisX0212}};
  const auto row = [](uint8_t b) { return In(b, 0x21, 0x7E); };
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1B) {
      const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                       [&](const Escape& e) { return s.substr(i).starts_with(e.bytes); });
      if (escape != std::end(kEscapes)) {
        set = escape->set;
        i += escape->bytes.size() - 1;
      } else {
        out->push_back(u'\x1B');
      }
      continue;
    }
    switch (set) {
      case Set::kAscii:
        out->push_back(b);
        break;
      case Set::kRoman:
        out->push_back(b <= 0x7F ? JisX0201(b).value_or(b) : b);
        break;
      case Set::kKatakana:
        out->push_back(In(b, 0x21, 0x5F) ? JisX0201(static_cast<uint8_t>(b + 0x80)).value_or(b) : b);
        break;
      default: {
        if (!row(b)) {
          out->push_back(b);
          break;
        }
        if (i + 1 >= s.size()) {
          out->push_back(b);
          return;
        }
        const auto second = static_cast<uint8_t>(s[++i]);
        const uint32_t code = static_cast<uint32_t>(b) << 8 | second;
        std::optional<char16_t> unit;
        if (row(second)) {
          unit = set == Set::kJisX0212 ? JisX0212(code) : JisX0208(set == Set::kJis1978 ? From1978(code) : code);
        }
        if (unit) {
          out->push_back(*unit);
        } else {
          out->push_back(b);
          out->push_back(second);
        }
      }
    }
  }
}

void SingleByte(std::string_view s, std::span<const PdfTextPair> table, bool controlsAsIs, std::u16string* out) {
  for (const char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (controlsAsIs && (b < 0x20 || b == 0x7F)) out->push_back(b);
    else out->push_back(Find(table, b).value_or(b));
  }
}

}  // namespace

int32_t PdfTextConvertToUtf16(std::string_view source, std::span<char16_t> output, int32_t mode) {
  source = source.substr(0, source.find('\0'));
  if (mode < 0 || mode > kPdfTextMacRoman) mode = kPdfTextCp932;
  std::u16string units;
  switch (mode) {
    case kPdfTextIso2022Jp:
      Iso2022Jp(source, &units);
      break;
    case kPdfTextBytes:
      for (const char c : source) units.push_back(static_cast<uint8_t>(c));
      break;
    case kPdfTextWinAnsi:
      SingleByte(source, kCp1252Pairs, false, &units);
      break;
    case kPdfTextMacRoman:
      SingleByte(source, kMacRomanPairs, true, &units);
      break;
    default:
      ShiftJis(source, mode, &units);
      break;
  }
  if (output.empty()) return static_cast<int32_t>(units.size());
  const size_t n = std::min(units.size(), output.size() - 1);
  std::copy_n(units.begin(), n, output.begin());
  output[n] = 0;
  return static_cast<int32_t>(n);
}

}  // namespace folvex
