// Page references as the data logs write them: the file's path for page 1,
// the path followed by "(n)" for page n of a multi-page file; and the markers
// a rewrite puts into the file-name field for a moment.
#pragma once

#include <string>
#include <string_view>

namespace datalog {

inline constexpr std::string_view kCorrectMarker = "---correct---";
inline constexpr std::string_view kDeleteMarker = "---delete---";
inline constexpr std::string_view kReplaceMarker = "---replace---";
inline constexpr std::string_view kChangeMarker = "-CHANGE";

// Splits a reference that ends in "(n)" into the path and n. Without a final
// ")" or with nothing between the parentheses the reference stays and the
// page is 1; text that is not a number gives 0.
void ExtractPageNumber(std::string& reference, int& page);

// "" for page 1, otherwise "(n)".
std::string PageSuffix(int page);

// The reference of page n of file f, and the same with the correct marker
// between the path and the suffix.
std::string PageRef(std::string_view file, int page);
std::string CorrectRef(std::string_view file, int page);

}  // namespace datalog
