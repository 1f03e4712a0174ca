#include "vorta3/app/edit/page_range.h"

#include <algorithm>
#include <optional>

#include "vorta3/app/edit/edit_limits.h"

namespace vorta3 {
namespace {

// A page number of the list: digits only, 1 to `highest`; nothing for
// anything else. Digits beyond the bound stop the reading at once, so a
// long run of digits never overflows.
std::optional<int> PageNumber(std::string_view digits, int highest) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > highest) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

bool IsPageRangeText(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == '-'; });
}

bool ParsePageRange(std::string_view text, int pageCount, std::vector<std::uint16_t>& out) {
  const int highest = pageCount > 0 ? std::min(pageCount, edit::kMaxTypedPageNumber) : edit::kMaxTypedPageNumber;
  std::vector<std::uint16_t> pages;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = text.substr(start, comma - start);
    const std::size_t dash = part.find('-');
    const auto first = PageNumber(part.substr(0, dash), highest);
    if (!first) return false;
    int low = *first, high = *first;
    if (dash != std::string_view::npos) {
      const auto second = PageNumber(part.substr(dash + 1), highest);  // a second '-' is no digit
      if (!second) return false;
      low = std::min(*first, *second);
      high = std::max(*first, *second);
    }
    if (pages.size() + static_cast<std::size_t>(high - low + 1) > edit::kMaxTypedPages) return false;
    for (int page = low; page <= high; ++page) pages.push_back(static_cast<std::uint16_t>(page));
    start = comma + 1;
  }
  out = std::move(pages);
  return true;
}

}  // namespace vorta3
