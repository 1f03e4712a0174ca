// Page references as the data logs write them: the file's path for page 1,
// the path followed by "(n)" for page n of a multi-page file; and the markers
// a rewrite puts into the file-name field for a moment.
#pragma once

#include <string>
#include <string_view>

namespace vorta3::datalog {

inline constexpr std::string_view kCorrectMarker = "---correct---";
inline constexpr std::string_view kDeleteMarker = "---delete---";
inline constexpr std::string_view kReplaceMarker = "---replace---";
inline constexpr std::string_view kChangeMarker = "-CHANGE";

// "" for page 1, otherwise "(n)".
std::string PageSuffix(int page);

// The reference of page n of file f, and the same with the correct marker
// between the path and the suffix.
std::string PageRef(std::string_view file, int page);
std::string CorrectRef(std::string_view file, int page);

}  // namespace vorta3::datalog
