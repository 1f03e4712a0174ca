// The one checked conversion of decimal text read from files, settings and
// scripts into a number: the whole text must be the number (no blanks, no
// '+', a '-' only for signed types) and the number must fit the type.
// Anything else is no number, never a partial or wrapped one.
//
// Real numbers go both ways here too, always with a '.' as the decimal
// point: the process locale (which Qt takes from the environment) never
// reaches a number written to a file, a profile, a peer or a log, nor one
// read back, so a file written under one locale reads the same under any.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace vd::platform {

template <std::integral T>
std::optional<T> ParseDecimal(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// A finite real number in C notation: leading blanks, an optional sign,
// digits with at most one '.', an optional exponent; the whole text must be
// the number. Infinities, NaN, hexadecimal forms and a ',' are no number.
inline std::optional<double> ParseReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  text.remove_prefix(i);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign of its own before the digits here: "+-1" and
  // "--1" stay no number.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// As printf's "%.*f" in the C locale: `decimals` places after a '.'.
inline std::string FormatFixed(double value, int decimals) {
  char text[400];  // 1e308 in full, and the places
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc{} ? std::string(text, r.ptr) : std::string();
}

// As printf's "%.*g" in the C locale ("%g" with the default 6 digits).
inline std::string FormatGeneral(double value, int digits = 6) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return r.ec == std::errc{} ? std::string(text, r.ptr) : std::string();
}

}  // namespace vd::platform
