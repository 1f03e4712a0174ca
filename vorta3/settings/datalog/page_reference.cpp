/*
 * Builds page references by joining path, marker and suffix: page 3 of a.tif gives a.tif(3), or
 * a.tif---correct---(3) with the marker.
 */
#include "vorta3/settings/datalog/page_reference.h"

namespace vorta3::datalog {

std::string PageSuffix(int page) {
  return page == 1 ? std::string() : "(" + std::to_string(page) + ")";
}

std::string PageRef(std::string_view file, int page) {
  return std::string(file) + PageSuffix(page);
}

std::string CorrectRef(std::string_view file, int page) {
  return std::string(file) + std::string(kCorrectMarker) + PageSuffix(page);
}

}  // namespace vorta3::datalog
