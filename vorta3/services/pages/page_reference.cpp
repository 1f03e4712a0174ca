/*
 * Strips the page suffix from a copy of a reference and reads the decimal number that leads a
 * text.
 */
#include "vorta3/services/pages/page_reference.h"

#include <climits>
#include <cstddef>

#include "vorta3/services/common/string_helpers.h"

namespace vorta3::pages {

std::string FileOfReference(std::string_view reference) {
  std::string file(reference);
  int page = 0;
  ExtractPageNumber(file, page);
  return file;
}

int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the wider type cannot overflow; -99999999999 is cut here and
    // returns -2147483647.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace vorta3::pages
