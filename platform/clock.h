// The clock seam: logs and data logs take the local time from a Clock, so a
// test can fix it and compare whole lines.
#pragma once

#include <cstdint>

namespace vd::platform {

struct LocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 4;  // 0 = Sunday
  int utc_offset_seconds = 0;  // local time minus UTC, daylight saving included
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The machine's local time.
class RealClock final : public Clock {
 public:
  LocalTime Now() const override;
};

// Always the same moment (settable), for tests.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime at) : at_(at) {}
  LocalTime Now() const override { return at_; }
  void Set(LocalTime at) { at_ = at; }

 private:
  LocalTime at_;
};

// The process-wide real clock.
const Clock& SystemClock();

// The calling thread's id as the logs print it.
std::uint32_t CurrentThreadId();

}  // namespace vd::platform
