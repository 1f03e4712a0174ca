// The filters' debug logs ("ZelFPack.log", "Lumbra.log"): one line per call
// in the shared log-line format, in the private temporary folder, rotated
// through five numbered older files past 512 KB. A switch in the program's
// profile turns a log on; it is read once, at the first log call, and kept.
// With the switch off a call costs one test and touches no file.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/log_file.h"

namespace vd::filters {

struct FilterLogOptions {
  std::string base_name;              // "ZelFPack" gives "ZelFPack.log", "ZelFPack0.log" ...
  std::size_t buffer_bytes = 2048;    // formatted texts are cut to this (terminator included)
  std::function<bool()> read_switch;  // read once, at the first call
  // The folder; the private temporary folder when empty.
  std::filesystem::path folder;
};

class FilterLog {
 public:
  explicit FilterLog(FilterLogOptions options,
                     const platform::Clock& clock = platform::SystemClock());

  bool Enabled();
  // One line; a null text writes only the line end.
  void Line(const char* text);
  void Line(std::string_view text);
  // printf-style, cut to the buffer size.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  FilterLogOptions options_;
  const platform::Clock& clock_;
  std::once_flag once_;
  bool enabled_ = false;
  std::unique_ptr<platform::RotatingLog> log_;
};

// The switch of ZelFPack's log: General "zelfpack_log", a DWORD other than 0.
bool ZelFPackLogSwitch();
// The switch of Lumbra's log: General "app_log" (the program's own log
// switch), readable and not 0.
bool LumbraLogSwitch();

// The module-wide logs.
FilterLog& ZelFPackLog();
FilterLog& LumbraLog();

}  // namespace vd::filters
