// The stand-in converter: the vendor Shift-JIS variants through their
// predefined CMap and the collection's CID-to-Unicode map (code page 932
// where those give nothing), code page 932 itself, the escapes of
// ISO-2022-JP and the single-byte code pages through iconv, each iconv
// table made once on first use.
#include "folvex/resources/res_text_convert.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "folvex/resources/res_cmap.h"
#include "platform/text_codec.h"

namespace folvex {
namespace {

// The one UTF-16 unit charset gives bytes, if it gives exactly one.
std::optional<char16_t> OneUnit(const char* charset, std::string_view bytes) {
  const std::optional<std::string> utf8 = vd::platform::CharsetToUtf8(charset, bytes);
  if (!utf8) return std::nullopt;
  const std::u16string units = vd::platform::Utf8ToUtf16(*utf8);
  if (units.size() != 1) return std::nullopt;
  return units[0];
}

// A table of 65536 codes, 0 where charset has no character.
using CodeTable = std::array<char16_t, 65536>;

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsKatakana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

const CodeTable& Cp932() {
  static const CodeTable table = [] {
    CodeTable t{};
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      // The user-defined area 0xF040..0xF9FC has no characters.
      if (!IsLead(static_cast<uint8_t>(lead)) || (lead >= 0xF0 && lead <= 0xF9)) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsTrail(static_cast<uint8_t>(trail))) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        if (auto u = OneUnit("CP932", std::string_view(bytes, 2))) t[static_cast<size_t>(lead << 8 | trail)] = *u;
      }
    }
    for (int b = 0xA1; b <= 0xDF; ++b) {
      const char byte = static_cast<char>(b);
      if (auto u = OneUnit("CP932", std::string_view(&byte, 1))) t[static_cast<size_t>(b)] = *u;
    }
    return t;
  }();
  return table;
}

// Bytes 0x80..0xFF of a single-byte code page (0: not defined).
std::array<char16_t, 256> HighHalf(const char* charset) {
  std::array<char16_t, 256> t{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    if (auto u = OneUnit(charset, std::string_view(&byte, 1))) t[static_cast<size_t>(b)] = *u;
  }
  return t;
}

// The CMap whose codes a vendor variant's double bytes are; 0 for code page 932.
uint32_t VendorCMap(int32_t mode) {
  switch (mode) {
    case kPdfText90pv: return kPdfCMap90pv;
    case kPdfText83pv: return kPdfCMap83pv;
    case kPdfTextExtRksj: return kPdfCMapExtRksj;
    case kPdfTextAddRksj: return kPdfCMapAddRksj;
    default: return 0;
  }
}

void ShiftJis(std::string_view s, int32_t mode, std::u16string* out) {
  const CodeTable& cp932 = Cp932();
  const uint32_t vendor = VendorCMap(mode);
  auto doubleByte = [&](uint32_t code) -> char16_t {
    if (vendor != 0) {
      const uint16_t cid = PdfCMapCodeToCid(code, vendor);
      const uint16_t u = cid != 0 ? PdfCMapCidToUnicode(cid) : 0;
      if (u != 0 && u != 0xFFFD) return u;
    }
    return cp932[code];
  };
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
      const char16_t u = IsTrail(t) ? doubleByte(static_cast<uint32_t>(b << 8 | t)) : 0;
      if (u != 0) {
        out->push_back(u);
      } else {
        out->push_back(b);
        out->push_back(t);
      }
    } else if (mode == kPdfText90pv || mode == kPdfText83pv) {
      // The Mac variants' own single bytes.
      if (IsKatakana(b)) out->push_back(cp932[b]);
      else if (b == 0x80 && mode == kPdfText90pv) out->push_back(u'\\');
      else if (b == 0xFD) out->push_back(u'\u00A9');
      else if (b == 0xFE) out->push_back(u'\u2122');
      else if (b == 0x80 || b == 0xA0) out->push_back(b);
    } else if (IsKatakana(b)) {
      out->push_back(cp932[b]);
    }
  }
}

void SingleByte(std::string_view s, const std::array<char16_t, 256>& high, bool controlsAsIs, std::u16string* out) {
  for (const char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80 || (controlsAsIs && (b < 0x20 || b == 0x7F))) out->push_back(b);
    else out->push_back(high[b] != 0 ? high[b] : b);
  }
}

}  // namespace

int32_t PdfTextConvertToUtf16(std::string_view source, std::span<char16_t> output, int32_t mode) {
  source = source.substr(0, source.find('\0'));
  if (mode < 0 || mode > kPdfTextMacRoman) mode = kPdfTextCp932;
  std::u16string units;
  switch (mode) {
    case kPdfTextIso2022Jp:
      if (auto utf8 = vd::platform::CharsetToUtf8("ISO-2022-JP", source)) {
        units = vd::platform::Utf8ToUtf16(*utf8);
      } else {
        for (const char c : source) units.push_back(static_cast<uint8_t>(c));
      }
      break;
    case kPdfTextBytes:
      for (const char c : source) units.push_back(static_cast<uint8_t>(c));
      break;
    case kPdfTextWinAnsi: {
      static const std::array<char16_t, 256> cp1252 = HighHalf("CP1252");
      SingleByte(source, cp1252, false, &units);
      break;
    }
    case kPdfTextMacRoman: {
      static const std::array<char16_t, 256> mac = HighHalf("MACINTOSH");
      SingleByte(source, mac, true, &units);
      break;
    }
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
