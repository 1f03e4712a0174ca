/*
 * Takes page references apart and builds them: ExtractPageNumber cuts off the suffix and has
 * LeadingNumber read what stood inside it, while PageRef joins a file and the result of
 * PageSuffix.
 */
#include "vorta3/services/common/page_reference.h"

#include <climits>
#include <cstddef>

namespace vorta3 {

void ExtractPageNumber(std::string& reference, int& page) {
  page = 1;
  if (reference.empty() || reference.back() != ')') return;
  const std::size_t open = reference.rfind('(');
  if (open == std::string::npos) return;
  // For "a.tif(12)" the size is 9 and open is 5, so 9 - 5 - 2 = 2 characters are taken: "12".
  const std::string number = reference.substr(open + 1, reference.size() - open - 2);
  reference.resize(open);
  if (!number.empty()) page = LeadingNumber(number);
}

std::string FileOfReference(std::string_view reference) {
  std::string file(reference);
  int page = 0;
  ExtractPageNumber(file, page);
  return file;
}

std::string PageSuffix(int page) { return page == 1 ? std::string() : "(" + std::to_string(page) + ")"; }

std::string PageRef(std::string_view file, int page) { return std::string(file) + PageSuffix(page); }

int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit keeps value far inside long long; a negative number therefore stops at
    // -INT_MAX.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace vorta3
