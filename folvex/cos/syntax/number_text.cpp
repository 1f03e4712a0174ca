#include "folvex/cos/syntax/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace folvex {

int64_t PdfParseInt64Prefix(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated as a negative number, whose range reaches INT64_MIN.
  int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value < (INT64_MIN + digit) / 10) saturated = true;
    if (!saturated) value = value * 10 - digit;
  }
  if (saturated) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

int32_t PdfParseIntPrefix(std::string_view text) {
  const int64_t value = PdfParseInt64Prefix(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double PdfParseRealPrefix(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Only plain decimal forms: cut the text at the first byte that is neither
  // a digit nor the first ".", so that exponents and "inf" are not taken.
  size_t j = i;
  bool dot = false;
  while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || (text[j] == '.' && !dot))) {
    dot = dot || text[j] == '.';
    ++j;
  }
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + j, value, std::chars_format::fixed);
  (void)ptr;
  if (ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

std::string PdfFormatInt(int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string PdfFormatReal(double value, int decimals) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

bool PdfParseIntToken(std::string_view token, int64_t* out) {
  if (token.empty()) return false;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), *out);
  return ec == std::errc() && ptr == token.data() + token.size();
}

bool PdfParseUnsignedToken(std::string_view token, int64_t* out) {
  return !token.empty() && token[0] >= '0' && token[0] <= '9' && PdfParseIntToken(token, out);
}

namespace {

// Without a precision, to_chars gives the fewest digits that read back to
// the same value of T; fixed notation keeps the exponent out.
template <typename T>
std::string ShortestFixed(T value) {
  if (!std::isfinite(value) || value == T(0)) return "0";
  // A float below 1e-38 or a double below 1e-308 needs a few hundred places.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

}  // namespace

std::string PdfFormatNumber(float value) { return ShortestFixed(value); }
std::string PdfFormatNumber(double value) { return ShortestFixed(value); }

}  // namespace folvex
