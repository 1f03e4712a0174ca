// The facade's error logging for calls that have no driver handle: a
// negative status is written to the debug log with the kit's text for it.
#pragma once

#include <string>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3::kit_detail {

inline pix_status Checked(pix_status status, const char* name) {
  if (status < 0) {
    char text[kVorPixErrorTextBytes] = {};
    VorPixCheckError(nullptr, status, text, sizeof text);
    WriteAppLog((std::string("\t") + name + " Error=" + text).c_str());
  }
  return status;
}

}  // namespace vorta3::kit_detail
