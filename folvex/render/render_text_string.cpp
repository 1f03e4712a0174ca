/*
 * Turns the operands of text-showing operators into raw code bytes, and a font's /Differences text
 * into a table of glyph names. A token's first character picks the hexadecimal or the literal
 * decoder. Array tokens are cut into elements here, and each string element goes back through the
 * same string decoder, so both paths treat escapes and control bytes alike. Nothing is kept
 * between calls, and malformed input is skipped or read to the token's end rather than reported.
 */
#include "folvex/render/render_text_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "folvex/render/render_limits.h"
#include "folvex/resources/res_font.h"

namespace folvex {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// With no glyph set every byte stays; with one, only codes 7 to 13 can be dropped, so a space or a
// byte such as 5 is kept whether or not its bit is set.
bool KeepControl(uint8_t code, const PdfCodeGlyphs* glyphs) {
  return glyphs == nullptr || code < 7 || code > 13 || glyphs->test(code);
}

// The end (one past) of the literal string starting at text[0] == '(',
// nested parentheses counted and escapes skipped; text.size() when open.
size_t LiteralEnd(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Stepping over the escaped character keeps \( and \) out of the depth count. A backslash at
      // the very end moves i past the text, which ends the loop as an open string.
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

void DecodeHex(std::string_view body, std::string* out) {
  // The pending high digit, or -1 between bytes. It outlives skipped characters, so "4 8 6" gives
  // 0x48, then 0x60 from the digit left over.
  int high = -1;
  for (const char c : body) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) out->push_back(static_cast<char>(high << 4));
}

void DecodeLiteral(std::string_view body, const PdfCodeGlyphs* glyphs, std::string* out) {
  // Raw and escaped bytes both go through here, so \014 and a raw form feed are kept or dropped by
  // the same test.
  auto put = [&](uint8_t b) {
    if (KeepControl(b, glyphs)) out->push_back(static_cast<char>(b));
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r') {
      // A line end in a literal string is one line feed.
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
      put('\n');
      continue;
    }
    if (c != '\\') {
      put(static_cast<uint8_t>(c));
      continue;
    }
    if (++i >= body.size()) break;
    const char e = body[i];
    switch (e) {
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      case 'f': put('\f'); break;
      case 'b': put('\b'); break;
      case '\r':
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        break;  // the string goes on on the next line
      case '\n': break;
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0';
          // At most two more digits are taken: \0053 is byte 5 followed by the character 3.
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k) {
            v = v * 8 + (body[++i] - '0');
          }
          put(static_cast<uint8_t>(v & 0xFF));
        } else {
          put(static_cast<uint8_t>(e));
        }
    }
  }
}

}  // namespace

PdfDifferencesNames PdfFontDifferencesNames(const PdfFont& font) {
  PdfDifferencesNames names;
  const std::string_view text = font.encoding.differences;
  // -1 means no valid position: names are passed over until a number sets one. [65 /Aring
  // /ccedilla 97 /yen] fills 65, 66 and 97.
  int64_t code = -1;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsWhite(c) || c == '[' || c == ']') {
      ++i;
    } else if (c == '/') {
      size_t end = i + 1;
      while (end < text.size() && !IsWhite(text[end]) && !IsDelimiter(text[end])) ++end;
      if (code >= 0 && code < 256) {
        std::string_view name = text.substr(i + 1, end - i - 1);
        names[static_cast<size_t>(code)] = std::string(name.substr(0, limits::kMaxGlyphNameBytes));
      }
      // Counts on past 255 too, so surplus names are ignored and do not wrap round to code 0.
      if (code >= 0) ++code;
      i = end;
    } else {
      size_t end = i;
      while (end < text.size() && !IsWhite(text[end]) && !IsDelimiter(text[end])) ++end;
      // A lone delimiter becomes a one-character token; without this the loop would never advance.
      if (end == i) end = i + 1;
      int64_t v = 0;
      const auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, v);
      // The whole token must be an integer that fits. "65.5" or an overflowing number gives -1,
      // which drops the names after it.
      code = (ec == std::errc() && p == text.data() + end) ? v : -1;
      i = end;
    }
  }
  return names;
}

// Builds the whole table for one entry; for many codes, call PdfFontDifferencesNames once.
std::string PdfFontDifferencesName(uint8_t code, const PdfFont& font) { return PdfFontDifferencesNames(font)[code]; }

std::string PdfTextDecodeString(std::string_view token, const PdfCodeGlyphs* glyphs) {
  std::string out;
  if (token.empty()) return out;
  if (token.front() == '<') {
    std::string_view body = token.substr(1);
    if (const size_t close = body.find('>'); close != std::string_view::npos) body = body.substr(0, close);
    out.reserve(body.size() / 2 + 1);
    DecodeHex(body, &out);
  } else if (token.front() == '(') {
    const size_t end = LiteralEnd(token);
    std::string_view body = token.substr(1, end - 1);
    if (!body.empty() && end <= token.size() && token[end - 1] == ')') body.remove_suffix(1);
    out.reserve(body.size());
    DecodeLiteral(body, glyphs, &out);
  }
  return out;
}

bool PdfTextDecodeArray(std::string_view token, const PdfCodeGlyphs* glyphs, PdfTextCodes* out) {
  *out = PdfTextCodes{};
  if (token.empty() || token.front() != '[') return false;
  size_t i = 1;
  while (i < token.size()) {
    const char c = token[i];
    if (IsWhite(c)) {
      ++i;
    } else if (c == ']') {
      break;
    } else if (c == '(' || c == '<') {
      // An unclosed hexadecimal string runs to the token's end: npos is clamped to the last index
      // before 1 is added.
      const size_t end = c == '(' ? i + LiteralEnd(token.substr(i)) : std::min(token.find('>', i), token.size() - 1) + 1;
      // Each string is decoded on its own, so the run is sized by what
      // the strings decode to.
      const std::string codes = PdfTextDecodeString(token.substr(i, end - i), glyphs);
      out->codes += codes;
      // Keeps adjust as long as codes, new entries being 0, so adjust.back() belongs to the last
      // code byte.
      out->adjust.resize(out->codes.size(), 0);
      i = end;
    } else {
      size_t end = i;
      while (end < token.size() && !IsWhite(token[end]) && !IsDelimiter(token[end])) ++end;
      if (end == i) {
        ++i;  // a stray delimiter
        continue;
      }
      double v = 0;
      const auto [p, ec] = std::from_chars(token.data() + i, token.data() + end, v);
      if (ec == std::errc() && std::isfinite(v)) {
        // Clamping comes before the cast because a double outside the int32_t range cannot be
        // converted: -5e300 becomes -1000000000.
        const auto n = static_cast<int32_t>(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
        // Tests the decoded codes, not the strings seen: after a string that decoded to nothing, a
        // number still goes to leading. [50 (A) 100 200 (B)] gives leading 50 and adjust {200, 0}.
        if (out->codes.empty()) out->leading = n;
        else out->adjust.back() = n;
      }
      i = end;
    }
  }
  return true;
}

}  // namespace folvex
