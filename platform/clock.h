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

// Elapsed time in milliseconds from a fixed moment, wrapping after about 49
// days like the old 32-bit tick count; differences of two readings taken
// less than that apart are right across the wrap.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t Ticks() const = 0;
};

// The machine's monotonic clock (never set back).
class SteadyTickClock final : public TickClock {
 public:
  std::uint32_t Ticks() const override;
};

// A tick count that moves only when told, for tests.
class FixedTickClock final : public TickClock {
 public:
  explicit FixedTickClock(std::uint32_t at = 0) : at_(at) {}
  std::uint32_t Ticks() const override { return at_; }
  void Set(std::uint32_t at) { at_ = at; }
  void Advance(std::uint32_t ms) { at_ += ms; }

 private:
  std::uint32_t at_;
};

// The process-wide monotonic tick clock.
const TickClock& SystemTickClock();

// The calling thread's id as the logs print it.
std::uint32_t CurrentThreadId();

}  // namespace vd::platform
