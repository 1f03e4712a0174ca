#include "vorta3/settings/datalog/page_reference.h"

#include <charconv>

namespace datalog {

void ExtractPageNumber(std::string& reference, int& page) {
  page = 1;
  if (reference.empty() || reference.back() != ')') return;
  const std::size_t open = reference.rfind('(');
  if (open == std::string::npos) return;
  const std::string_view digits =
      std::string_view(reference).substr(open + 1, reference.size() - open - 2);
  if (!digits.empty()) {
    // Leading digits count, as a C conversion would read them; none give 0.
    int value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    page = result.ec == std::errc() ? value : 0;
  }
  reference.resize(open);
}

std::string PageSuffix(int page) {
  return page == 1 ? std::string() : "(" + std::to_string(page) + ")";
}

std::string PageRef(std::string_view file, int page) {
  return std::string(file) + PageSuffix(page);
}

std::string CorrectRef(std::string_view file, int page) {
  return std::string(file) + std::string(kCorrectMarker) + PageSuffix(page);
}

}  // namespace datalog
