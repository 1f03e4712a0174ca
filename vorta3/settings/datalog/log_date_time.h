// The date-time field of a record. It is written in one fixed form, year
// first, so that it never depends on the user's locale and every reader
// recognises it: "2024/01/31 09:05:03".
#pragma once

#include <string>

#include "platform/clock.h"

namespace vorta3::datalog {

std::string FormatLogDateTime(const vd::platform::LocalTime& at);

// The time now on `clock`, in that form.
std::string LogDateTimeNow(const vd::platform::Clock& clock = vd::platform::SystemClock());

}  // namespace vorta3::datalog
