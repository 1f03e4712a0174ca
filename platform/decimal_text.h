// The one checked conversion of decimal text read from files, settings and
// scripts into a number: the whole text must be the number (no blanks, no
// '+', a '-' only for signed types) and the number must fit the type.
// Anything else is no number, never a partial or wrapped one.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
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

}  // namespace vd::platform
