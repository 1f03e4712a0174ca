// PDF text strings: the bytes of literal and hex string tokens, and their
// reading as UTF-16BE (with a byte-order mark) or PDFDocEncoding.
#include <array>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/name_hex.h"

namespace folvex {
namespace {

// PDFDocEncoding where it differs from Latin-1 (0 where it has no character).
constexpr std::array<char16_t, 8> kDoc18 = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 46> kDoc80 = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212, 0x2030,
    0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0};

void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string PdfStringBytes(std::string_view token) {
  std::string out;
  if (token.empty()) return out;
  if (token[0] == '<') {
    int high = -1;
    for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
      const char c = token[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) continue;  // white space between digits
      if (high < 0) {
        high = PdfLexHexDigit(c);
      } else {
        out.push_back(static_cast<char>((high << 4) | PdfLexHexDigit(c)));
        high = -1;
      }
    }
    if (high >= 0) out.push_back(static_cast<char>(high << 4));
    return out;
  }
  if (token[0] != '(') return std::string(token);  // a name or other token: as it stands
  // Inside the parentheses: escapes become their bytes (\n \r \t \b \f, the
  // delimiters, octal), a backslash before a line end continues the line, and
  // a bare CR or CR LF reads as LF.
  const size_t end = token.size() >= 2 && token.back() == ')' ? token.size() - 1 : token.size();
  for (size_t i = 1; i < end; ++i) {
    char c = token[i];
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < end && token[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '\\' || i + 1 >= end) {
      out.push_back(c);
      continue;
    }
    c = token[++i];
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case '\r':
        if (i + 1 < end && token[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int k = 0; k < 2 && i + 1 < end && token[i + 1] >= '0' && token[i + 1] <= '7'; ++k) v = v * 8 + (token[++i] - '0');
          out.push_back(static_cast<char>(v & 0xFF));
        } else {
          out.push_back(c);  // \( \) \\ and any other character stand for themselves
        }
    }
  }
  return out;
}

std::string PdfTextStringToUtf8(std::string_view token) {
  const std::string bytes = PdfStringBytes(token);
  std::string out;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t u = (static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        const uint32_t lo = (static_cast<uint8_t>(bytes[i + 2]) << 8) | static_cast<uint8_t>(bytes[i + 3]);
        if (lo >= 0xDC00 && lo < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(&out, u);
    }
    return out;
  }
  for (const char ch : bytes) {
    const uint8_t b = static_cast<uint8_t>(ch);
    uint32_t cp = b;
    if (b >= 0x18 && b <= 0x1F) cp = kDoc18[b - 0x18];
    else if (b >= 0x80 && b <= 0xAD) cp = kDoc80[b - 0x80];
    if (cp == 0 && b != 0) continue;  // no character in PDFDocEncoding
    AppendUtf8(&out, cp);
  }
  return out;
}

}  // namespace folvex
