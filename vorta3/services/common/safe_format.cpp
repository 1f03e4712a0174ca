/*
 * Expands a printf-like text without handing that text itself to the C library. SafeFormat walks
 * the format once, copies plain characters and, for each placeholder, rebuilds a directive from
 * the flags and capped numbers it has parsed. FormatOne then adds the length and conversion letter
 * that fit the type of the stored value. Values are taken in order, one for each recognised
 * conversion, so a placeholder copied literally uses none up.
 */
#include "vorta3/services/common/safe_format.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vorta3 {

namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal field of a conversion, capped; advances `i`.
int ReadNumber(std::string_view f, std::size_t& i) {
  // Capping at each digit keeps n * 10 far from overflow: 99999999 goes 9, 99, 999, 1024 and stays
  // there, while the remaining digits are still consumed.
  int n = 0;
  while (i < f.size() && IsDigit(f[i])) {
    n = std::min(kMaxFormatWidth, n * 10 + (f[i] - '0'));
    ++i;
  }
  return n;
}

// One conversion, formatted by the C library from a directive we built
// ourselves and a value of the type it names.
std::string FormatOne(const std::string& directive, char conv, const FormatArg& arg) {
  // Width and precision are each at most 1024, so a padded number with its sign or prefix fits
  // well inside these 2112 bytes; only text can need more.
  std::vector<char> buf(2 * kMaxFormatWidth + 64);
  const auto* number = std::get_if<long long>(&arg.value());
  const auto* text = std::get_if<std::string_view>(&arg.value());
  int n = 0;
  switch (conv) {
    case 'd':
    case 'i':
      if (number != nullptr) {
        n = std::snprintf(buf.data(), buf.size(), (directive + "lld").c_str(), *number);
      } else {
        return FormatOne(directive, 's', arg);
      }
      break;
    case 'u':
    case 'x':
    case 'X':
      if (number != nullptr) {
        // A 32-bit value, as the texts were written for.
        const unsigned long long v = static_cast<unsigned long long>(*number) & 0xFFFFFFFFull;
        // The mask turns -1 into 4294967295 under %u and ffffffff under %x. The ll must stay, as
        // it matches the unsigned long long passed.
        n = std::snprintf(buf.data(), buf.size(), (directive + "ll" + conv).c_str(), v);
      } else {
        return FormatOne(directive, 's', arg);
      }
      break;
    case 'c':
      if (number != nullptr) {
        n = std::snprintf(buf.data(), buf.size(), (directive + "c").c_str(),
                          static_cast<int>(static_cast<unsigned char>(*number)));
      } else {
        return FormatOne(directive, 's', arg);
      }
      break;
    default: {  // 's'
      // The copy supplies the terminating NUL that %s relies on and that a string_view need not
      // have.
      const std::string s = text != nullptr ? std::string(*text) : std::to_string(*number);
      // The value may be longer than the buffer: format it with its own size.
      const int needed = std::snprintf(nullptr, 0, (directive + "s").c_str(), s.c_str());
      if (needed < 0) return s;
      buf.resize(static_cast<std::size_t>(needed) + 1);
      n = std::snprintf(buf.data(), buf.size(), (directive + "s").c_str(), s.c_str());
      break;
    }
  }
  if (n < 0) return {};
  return std::string(buf.data(), std::min(static_cast<std::size_t>(n), buf.size() - 1));
}

}  // namespace

std::string SafeFormat(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  const FormatArg* next = args.begin();
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Parse %[flags][width][.precision][length]conversion.
    std::size_t j = i + 1;
    // '0' counts as a flag, so %05d gives "%0" and then the width 5.
    std::string directive = "%";
    while (j < format.size() && IsFlag(format[j])) directive += format[j++];
    if (j < format.size() && IsDigit(format[j])) directive += std::to_string(ReadNumber(format, j));
    if (j < format.size() && format[j] == '.') {
      ++j;
      directive += "." + std::to_string(ReadNumber(format, j));
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;  // sizes are ours
    const char conv = j < format.size() ? format[j] : '\0';
    const bool known = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' ||
                       conv == 'X' || conv == 'c' || conv == 's';
    // In %*d the parse stops at '*': "%*" is copied here and the d follows as plain text.
    if (!known) {
      // Copied as written, never interpreted.
      out.append(format.substr(i, j < format.size() ? j - i + 1 : j - i));
      i = j < format.size() ? j + 1 : j;
      continue;
    }
    if (next != args.end()) out += FormatOne(directive, conv, *next++);
    i = j + 1;
  }
  return out;
}

}  // namespace vorta3
