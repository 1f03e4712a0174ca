// Page references and numbers in names, as the page list's lookups and the
// number searches read them.
#pragma once

#include <string>
#include <string_view>

namespace vorta3::pages {

// The file of a page reference: the reference without a final "(n)" suffix.
std::string FileOfReference(std::string_view reference);

// The decimal number at the start of `text` as the C library's atoi reads it
// (no sign handling beyond an optional '-', stops at the first non-digit,
// saturates instead of overflowing); 0 when there is none.
int LeadingNumber(std::string_view text);

}  // namespace vorta3::pages
