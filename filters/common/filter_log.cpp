/*
 * Writes the filters' debug lines through a rotating log that is set up on first use. Each writing
 * method asks Enabled() first, which reads the switch and creates the log once; after that log_ is
 * set whenever it returns true, so the writers use it without a check of their own.
 */
#include "filters/common/filter_log.h"

#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "platform/profile.h"

namespace vd::filters {

FilterLog::FilterLog(FilterLogOptions options, const platform::Clock& clock)
    : options_(std::move(options)), clock_(clock) {}

bool FilterLog::Enabled() {
  std::call_once(once_, [this] {
    enabled_ = options_.read_switch && options_.read_switch();
    if (!enabled_) return;
    std::filesystem::path folder = options_.folder;
    if (folder.empty()) {
      const auto temp = platform::PrivateTempFolder();
      if (!temp) {
        // Without a folder the log stays off for the life of the object, as the call_once is not
        // run again.
        enabled_ = false;
        return;
      }
      folder = *temp;
    }
    platform::RotatingLogOptions o;
    o.folder = folder;
    o.base_name = options_.base_name;
    o.max_bytes = 524288;
    o.generations = 5;
    log_ = std::make_unique<platform::RotatingLog>(o, clock_);
  });
  return enabled_;
}

void FilterLog::Line(const char* text) {
  if (!Enabled()) return;
  log_->AppendLine(text);
}

void FilterLog::Line(std::string_view text) {
  if (!Enabled()) return;
  log_->AppendLine(text);
}

void FilterLog::Format(const char* format, ...) {
  if (!Enabled()) return;
  // At least one byte, so that vsnprintf has room for the terminator the string_view below relies
  // on.
  std::vector<char> buffer(options_.buffer_bytes == 0 ? 1 : options_.buffer_bytes);
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  // A negative count is a formatting error and drops the line; a count past the buffer means a cut
  // text, which is still written.
  if (n < 0) return;
  log_->AppendLine(std::string_view(buffer.data()));
}

bool ZelFPackLogSwitch() {
  const auto v = platform::ApplicationProfile().GetDword("General", "zelfpack_log");
  return v.has_value() && *v != 0;
}

bool LumbraLogSwitch() {
  const auto profile = platform::ApplicationProfile();
  // A DWORD decides alone, even when it is 0. The text form is looked at only when there is no
  // DWORD, and there any text but "" and "0" means on.
  if (const auto v = profile.GetDword("General", "app_log")) return *v != 0;
  if (const auto s = profile.GetString("General", "app_log")) return !s->empty() && *s != "0";
  return false;
}

FilterLog& ZelFPackLog() {
  static FilterLog log({"ZelFPack", 2048, ZelFPackLogSwitch, {}});
  return log;
}

FilterLog& LumbraLog() {
  static FilterLog log({"Lumbra", 256, LumbraLogSwitch, {}});
  return log;
}

}  // namespace vd::filters
