// The entry of every call of gdi.h: while a GdiRecording lives the call is
// logged with its arguments, and the recording says whether it must fail.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/decimal_text.h"

namespace vd::gdi {

class GdiRecording;
GdiRecording* ActiveRecording();
bool EnterRecorded(GdiRecording& recording, std::string_view name, std::string line);

template <class T>
void AppendArgument(std::string& line, const T& value) {
  line += ' ';
  if constexpr (std::is_floating_point_v<T>) {
    std::string text = platform::FormatFixed(value, 6);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    line += text;
  } else {
    line += std::to_string(value);
  }
}

// True when the call must fail. Arguments are numbers (handles included).
template <class... Args>
bool CallFails(std::string_view name, const Args&... args) {
  GdiRecording* recording = ActiveRecording();
  if (!recording) return false;
  std::string line(name);
  (AppendArgument(line, args), ...);
  return EnterRecorded(*recording, name, std::move(line));
}

}  // namespace vd::gdi
