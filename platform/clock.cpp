/*
 * Reads the system clocks behind the Clock and TickClock interfaces: calendar time in the
 * process's time zone, and a monotonic millisecond count.
 */
#include "platform/clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace vd::platform {

LocalTime RealClock::Now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  LocalTime t;
  // The C library counts years from 1900 and months from 0.
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  t.day_of_week = local.tm_wday;
  t.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return t;
}

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}

std::uint32_t SteadyTickClock::Ticks() const {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Computed in 64 bits so that only the final cast wraps: 4294968 seconds give 4294968000 ms,
  // returned as 704.
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

const TickClock& SystemTickClock() {
  static const SteadyTickClock clock;
  return clock;
}

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

}  // namespace vd::platform
