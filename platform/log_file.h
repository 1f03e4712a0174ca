// A diagnostic text log in the private temporary folder: one line per call,
// each with the time-and-thread prefix, and rotation into numbered older
// generations once the file grows past a size. Every line opens, appends and
// closes the file, so nothing is lost in a crash; a line that cannot be
// written is dropped silently (a log never stops the program).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vd::platform {

// "%04d/%02d/%02d-%02d:%02d:%02d.%03d-%08X  " of the time and thread id.
std::string FormatLogPrefix(const LocalTime& t, std::uint32_t thread_id);

struct RotatingLogOptions {
  std::filesystem::path folder;       // must exist; normally PrivateTempFolder()
  std::string base_name;              // "Vorta3App" gives "Vorta3App.log"
  std::string extension = ".log";
  std::uint64_t max_bytes = 524288;   // rotate when the file is larger than this
  int generations = 5;                // base0 (newest) .. base{n-1} (oldest)
};

class RotatingLog {
 public:
  // `clock` must outlive the log.
  explicit RotatingLog(RotatingLogOptions options, const Clock& clock = SystemClock());

  // Appends prefix + text + CR LF; a null text appends only CR LF (no prefix).
  // Then rotates when the file has grown past the limit. False when the line
  // could not be written.
  bool AppendLine(const char* text);
  bool AppendLine(std::string_view text);

  // Appends bytes exactly as given (no prefix, no line end), then rotates as
  // AppendLine does.
  bool AppendRaw(std::string_view bytes);

  std::filesystem::path CurrentPath() const;
  std::filesystem::path GenerationPath(int n) const;
  const RotatingLogOptions& options() const { return options_; }

 private:
  bool Append(std::string_view bytes);
  void Rotate() const;

  RotatingLogOptions options_;
  const Clock& clock_;
};

}  // namespace vd::platform
