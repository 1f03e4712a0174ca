// The markers a data-log rewrite puts into the file-name field for a moment,
// and a page reference with the correct marker between the path and the
// page suffix.
#pragma once

#include <string>
#include <string_view>

namespace vorta3::datalog {

inline constexpr std::string_view kCorrectMarker = "---correct---";
inline constexpr std::string_view kDeleteMarker = "---delete---";
inline constexpr std::string_view kReplaceMarker = "---replace---";
inline constexpr std::string_view kChangeMarker = "-CHANGE";

std::string CorrectRef(std::string_view file, int page);

}  // namespace vorta3::datalog
