/*
 * Puts the correct marker in front of the page suffix, which stays last in the reference.
 */
#include "vorta3/settings/datalog/log_markers.h"

#include "vorta3/services/common/page_reference.h"

namespace vorta3::datalog {

std::string CorrectRef(std::string_view file, int page) {
  return std::string(file) + std::string(kCorrectMarker) + PageSuffix(page);
}

}  // namespace vorta3::datalog
