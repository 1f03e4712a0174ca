#include "imagingkit/scanner/sim_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace vd::scanner {

void SimFillLine(const SimRaster& r, int sheet, bool back, bool blank, int32_t y,
                 std::span<uint8_t> line) {
  if (r.bits == 1) {
    std::fill(line.begin(), line.end(), uint8_t{0});
    if (blank) return;
    // A frame and a bar whose height tells the sheet apart.
    const int32_t bar = 8 + (sheet % 16) * 4 + (back ? 2 : 0);
    for (int32_t x = 0; x < r.width; ++x) {
      const bool black = x < 4 || y < 4 || x >= r.width - 4 || y >= r.length - 4 ||
                         (y >= 32 && y < 32 + bar && (x / 16) % 2 == 0);
      if (black) line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
    return;
  }
  if (blank) {
    std::fill(line.begin(), line.end(), uint8_t{255});
    return;
  }
  const int shade = (sheet * 37 + (back ? 101 : 0)) & 0xFF;
  for (int32_t x = 0; x < r.width; ++x) {
    const uint8_t v = static_cast<uint8_t>((x / 4 + y / 4 + shade) & 0xFF);
    if (r.samples == 3) {
      const size_t at = static_cast<size_t>(x) * 3;
      line[at] = v;                                    // blue
      line[at + 1] = static_cast<uint8_t>(255 - v);    // green
      line[at + 2] = static_cast<uint8_t>(shade);      // red
    } else {
      line[static_cast<size_t>(x)] = v;
    }
  }
}

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// Only trivially destructible objects live between setjmp and the encoder's
// calls, so a longjmp out of libjpeg skips no destructor.
bool Encode(const SimRaster& r, int sheet, bool back, bool blank, int quality, uint8_t* line,
            unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(r.width);
  cinfo.image_height = static_cast<JDIMENSION>(r.length);
  cinfo.input_components = r.samples;
  cinfo.in_color_space = r.samples == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::span<uint8_t> span(line, static_cast<size_t>(r.BytesPerLine()));
  for (int32_t y = 0; y < r.length; ++y) {
    SimFillLine(r, sheet, back, blank, y, span);
    JSAMPROW row = line;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool SimEncodeJpeg(const SimRaster& r, int sheet, bool back, bool blank, int quality,
                   std::vector<uint8_t>& out) {
  out.clear();
  if (r.bits != 8 || (r.samples != 1 && r.samples != 3) || r.width <= 0 || r.length <= 0) {
    return false;
  }
  std::vector<uint8_t> line(static_cast<size_t>(r.BytesPerLine()));
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = Encode(r, sheet, back, blank, quality, line.data(), &buffer, &size);
  if (ok && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  return ok && !out.empty();
}

}  // namespace vd::scanner
