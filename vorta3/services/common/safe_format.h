// Fills the placeholders of a format text that may come from a language file.
// Only the conversions %d %i %u %x %X %c %s (with flags, width and precision)
// and %% are filled, in order, from the values given; a value of the other
// kind is shown as text (a number where a string was asked, or the reverse),
// a placeholder with no value left is dropped, and every other conversion
// (%n, %p, %*d, unknown letters) is copied literally. A damaged language file
// can therefore change what a message says, but never read or write memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vorta3 {

class FormatArg {
 public:
  FormatArg(int v) : value_(static_cast<long long>(v)) {}
  FormatArg(long v) : value_(static_cast<long long>(v)) {}
  FormatArg(long long v) : value_(v) {}
  FormatArg(unsigned v) : value_(static_cast<long long>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<long long>(v)) {}
  FormatArg(const char* s) : value_(std::string_view(s != nullptr ? s : "(null)")) {}
  FormatArg(std::string_view s) : value_(s) {}
  FormatArg(const std::string& s) : value_(std::string_view(s)) {}

  const std::variant<long long, std::string_view>& value() const { return value_; }

 private:
  std::variant<long long, std::string_view> value_;
};

// Widths and precisions in a format text are capped at this.
inline constexpr int kMaxFormatWidth = 1024;

std::string SafeFormat(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vorta3
