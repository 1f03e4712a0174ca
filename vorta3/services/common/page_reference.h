// Page references, as the page list, the page files and the data logs write
// and read them: a file's path for its first page, the path followed by
// "(n)" for page n of a multi-page file.
#pragma once

#include <string>
#include <string_view>

namespace vorta3 {

// Removes a final "(n)" from the reference and gives n (1 for "()" or no
// suffix, 0 for text that is not a number). A final ")" without "(" leaves
// the reference as it is, page 1.
void ExtractPageNumber(std::string& reference, int& page);

// The file of a page reference: the reference without a final "(n)" suffix.
std::string FileOfReference(std::string_view reference);

// "" for page 1, otherwise "(n)".
std::string PageSuffix(int page);

// The reference of page n of file f.
std::string PageRef(std::string_view file, int page);

// The decimal number at the start of `text` as the C library's atoi reads it
// (leading blanks, an optional sign, digits up to the first non-digit), but
// held to the int range instead of overflowing; 0 when there is none.
int LeadingNumber(std::string_view text);

}  // namespace vorta3
