/*
 * Turns a broken-down local time into the fixed text stamp of a log record, either for a given
 * time or for the clock's current one.
 */
#include "vorta3/settings/datalog/log_date_time.h"

#include <cstdio>

namespace vorta3::datalog {

std::string FormatLogDateTime(const vd::platform::LocalTime& at) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", at.year,
                              at.month, at.day, at.hour, at.minute, at.second);
  if (n <= 0) return {};
  // snprintf returns the length the full text would need, so a text that was cut keeps 63
  // characters.
  return std::string(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n)
                                                                      : sizeof text - 1);
}

std::string LogDateTimeNow(const vd::platform::Clock& clock) {
  return FormatLogDateTime(clock.Now());
}

}  // namespace vorta3::datalog
