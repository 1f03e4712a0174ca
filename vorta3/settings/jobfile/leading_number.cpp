/*
 * Reads the int a text starts with, after blanks and one optional sign, and limits it to the int
 * range.
 */
#include "vorta3/settings/jobfile/leading_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vorta3::jobfile {

int ReadLeadingNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Read unsigned: one sign only, "--5" is no number.
  unsigned long long magnitude = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // No digit, as in "abc" or "-". Too many digits do not end here, since from_chars then still
  // moves past them.
  if (stop == text.data()) return 0;
  constexpr unsigned long long kMaxPositive = std::numeric_limits<int>::max();
  // The negative side reaches one further: 2147483648.
  const unsigned long long limit = negative ? kMaxPositive + 1 : kMaxPositive;
  if (error == std::errc::result_out_of_range || magnitude > limit)
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
}

}  // namespace vorta3::jobfile
