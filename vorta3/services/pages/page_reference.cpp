#include "vorta3/services/pages/page_reference.h"

#include <climits>
#include <cstddef>


std::string_view FileOfReference(std::string_view reference) {
  if (reference.empty() || reference.back() != ')') return reference;
  const std::size_t open = reference.rfind('(');
  if (open == std::string_view::npos) return reference;
  return reference.substr(0, open);
}

int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) { value = INT_MAX; break; }
  }
  return static_cast<int>(negative ? -value : value);
}
