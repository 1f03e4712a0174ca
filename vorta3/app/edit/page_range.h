// The typed page lists of the Save As, Insert File and Replace File dialogs:
// "1,3-5,8" read into page numbers in the order written.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorta3 {

// True when the text is not empty and holds only digits, ',' and '-'.
bool IsPageRangeText(std::string_view text);

// Reads a page list into `out`, a range a-b as a, a+1, ..., b (written high
// to low it still comes out low to high). False for an empty part, a number
// of 0, a range with an empty side or a second '-', a number above
// `pageCount` (when it is above 0) or above 65,535, and a list expanding to
// more than 65,535 numbers; the bounds are checked before a range is
// expanded. `out` is written only on success.
bool ParsePageRange(std::string_view text, int pageCount, std::vector<std::uint16_t>& out);

}  // namespace vorta3
