// A stand-in recognition library for the OCR tests: reports what it was
// given (size, resolution, black pixels of the 1-bit rows) as its text, so a
// test sees exactly what the program handed over. VD_TEXTLIFT_STANDIN_FAIL
// makes every call fail with that error code.
#include <cstdio>
#include <cstdlib>

#include "recognition/textlift/textlift.h"

namespace {
int g_code = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int Image2Text(const TextliftImage* image, std::int32_t mode,
                                                                 std::int32_t sub_mode, char* text,
                                                                 std::int32_t capacity) {
  if (const char* fail = std::getenv("VD_TEXTLIFT_STANDIN_FAIL")) {
    g_code = std::atoi(fail);
    return 0;
  }
  long black = 0;
  for (std::int32_t y = 0; y < image->height; ++y)
    for (std::int32_t x = 0; x < image->width; ++x)
      black += (image->pixels[y * image->bytes_per_row + x / 8] >> (7 - x % 8)) & 1;
  const int n = std::snprintf(text, static_cast<std::size_t>(capacity),
                              "w=%d h=%d bpl=%d dpi=%d kind=%d mode=%d option=%d black=%ld\r\n\r\n", image->width,
                              image->height, image->bytes_per_row, image->resolution, image->kind, mode, sub_mode,
                              black);
  if (n < 0 || n >= capacity) {
    g_code = -1;
    return 0;
  }
  g_code = 0;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int GetErrorCode() { return g_code; }
