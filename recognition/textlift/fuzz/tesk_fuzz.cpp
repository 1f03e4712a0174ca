// The text of arbitrary result buffers: the walk stays inside the buffer
// and ends, and never writes past the capacity it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recognition/textlift/tesk_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t mode = data[0];
  const std::int32_t sub_mode = (data[1] & 0x0F) | ((data[1] & 0x10) << 4);
  std::vector<char> out(64 + data[1]);
  std::size_t written = 0;
  const auto status = vd::textlift::TeskToText({data + 2, size - 2}, mode, sub_mode, out, &written);
  if (status == 0 && (written == 0 || written > out.size() || out[written - 1] != '\0')) std::abort();
  return 0;
}
