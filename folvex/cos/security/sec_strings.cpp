// String tokens as bytes: escapes of literal strings, digits of hexadecimal
// strings, and the crypting of one string for an object.
#include <string>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

bool IsHexToken(std::string_view token) { return token.size() >= 2 && token[0] == '<' && token[1] != '<'; }
bool IsLiteralToken(std::string_view token) { return !token.empty() && token[0] == '('; }

// The bytes between the parentheses with their escapes resolved.
std::string UnescapeBody(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == body.size()) break;  // a lone backslash at the end stands for nothing
    const char e = body[i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case '\r':  // a line continuation; CR LF counts as one line end
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k) {
            value = value * 8 + (body[++i] - '0');
          }
          out.push_back(static_cast<char>(value & 0xFF));
        } else {
          out.push_back(e);  // \( \) \\ and any other character stand for themselves
        }
    }
  }
  return out;
}

// The body of a literal token: after "(" and before a final ")" when present.
std::string_view LiteralBody(std::string_view token) {
  std::string_view body = token.substr(1);
  if (!body.empty() && body.back() == ')') body.remove_suffix(1);
  return body;
}

std::string HexBytes(std::string_view token) {
  std::string out;
  int pending = -1;
  for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
    if (PdfLexClass(token[i]) & kLexWhite) continue;
    const int v = PdfHexDigitValue(token[i]);
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<char>(pending * 16 + v));
      pending = -1;
    }
  }
  if (pending >= 0) out.push_back(static_cast<char>(pending * 16));  // a missing last digit is 0
  return out;
}

bool AllHex(std::string_view token) {
  for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
    if (!PdfIsHexDigit(token[i]) && !(PdfLexClass(token[i]) & kLexWhite)) return false;
  }
  return true;
}

std::string EscapeLiteral(std::string_view bytes) {
  std::string out;
  const int64_t n = PdfEscapeString(nullptr, bytes.data(), static_cast<int64_t>(bytes.size()));
  out.resize(static_cast<size_t>(n) + 2);
  out.front() = '(';
  PdfEscapeString(out.data() + 1, bytes.data(), static_cast<int64_t>(bytes.size()));
  out.back() = ')';
  return out;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2 + 2);
  out.push_back('<');
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  out.push_back('>');
  return out;
}

}  // namespace

int PdfHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

int PdfIsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? 1 : 0;
}

int PdfUnescapeString(std::string* token) {
  if (token == nullptr) return kPdfBadArgument;
  if (!IsLiteralToken(*token)) return kPdfOk;
  const bool closed = token->size() >= 2 && token->back() == ')';
  std::string out = "(" + UnescapeBody(LiteralBody(*token));
  if (closed) out.push_back(')');
  *token = std::move(out);
  return kPdfOk;
}

int PdfDecodeStringBytes(std::string_view token, std::string* out) {
  if (out == nullptr) return -1;
  out->clear();
  if (IsLiteralToken(token)) {
    *out = UnescapeBody(LiteralBody(token));
  } else if (IsHexToken(token) && AllHex(token)) {
    *out = HexBytes(token);
  }
  return kPdfOk;
}

int PdfSecCryptString(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, std::string_view token,
                      std::string* out) {
  if (handler == nullptr || out == nullptr) return kPdfBadArgument;
  const bool hex = IsHexToken(token);
  if (!hex && !IsLiteralToken(token)) {
    out->assign(token);
    return kPdfOk;
  }
  std::string bytes = hex ? HexBytes(token) : UnescapeBody(LiteralBody(token));
  const int status = PdfSecCryptBytes(handler, objectNumber, generation,
                                      {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
  if (status != kPdfOk) return status;
  // The crypted bytes may hold any byte, parentheses and backslashes
  // included: the token is written so that reading it back gives them.
  *out = hex ? HexText(bytes) : EscapeLiteral(bytes);
  return kPdfOk;
}

}  // namespace folvex
