#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_driver.h"
#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

bool ImageSizeAllowed(int64_t width, int64_t length, int64_t bits_per_pixel) {
  if (width <= 0 || length <= 0 || width > kMaxImageDimension || length > kMaxImageDimension)
    return false;
  if (width * length > kMaxImagePixels) return false;
  const int64_t line = (width * bits_per_pixel + 7) / 8;
  return line * length <= kMaxPageBytes;
}

namespace {

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void Silence(j_common_ptr) {}
// Counts warnings (a damaged stream) without printing them.
void CountWarning(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

// Plain data only between setjmp and longjmp; the raster vector is sized
// before the jump point can skip anything.
struct Job {
  const uint8_t* bytes;
  size_t size;
  uint8_t* raster = nullptr;
  size_t stride = 0;
  uint32_t width = 0, height = 0;
  int components = 0;
  uint16_t density = 0;
  uint8_t density_unit = 0;
};

// Step 1 reads the header; step 2 decodes into the raster the caller sized.
bool Header(Job& job) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.output_message = Silence;
  err.base.emit_message = CountWarning;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, job.bytes, static_cast<unsigned long>(job.size));
  jpeg_read_header(&cinfo, TRUE);
  job.width = cinfo.image_width;
  job.height = cinfo.image_height;
  job.components = cinfo.num_components == 1 ? 1 : 3;
  job.density = cinfo.X_density;
  job.density_unit = cinfo.density_unit;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Body(Job& job) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.output_message = Silence;
  err.base.emit_message = CountWarning;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, job.bytes, static_cast<unsigned long>(job.size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = job.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != job.width || cinfo.output_height != job.height ||
      cinfo.output_components != job.components) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = job.raster + static_cast<size_t>(cinfo.output_scanline) * job.stride;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  // A stream cut short decodes to grey rows; libjpeg warns but goes on. A
  // warning is taken as damage.
  const bool whole = cinfo.err->num_warnings == 0;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return whole;
}

}  // namespace

pix_status DecodeJpeg(std::span<const uint8_t> bytes, DecodedImage& out) {
  if (bytes.size() < 4) return PIX_ERR_FORMAT;
  Job job{bytes.data(), bytes.size()};
  if (!Header(job)) return PIX_ERR_FORMAT;
  if (!ImageSizeAllowed(job.width, job.height, 8 * job.components)) return PIX_ERR_LIMIT;
  job.stride = static_cast<size_t>(job.width) * static_cast<size_t>(job.components);
  std::vector<uint8_t> raster(job.stride * job.height);
  job.raster = raster.data();
  if (!Body(job)) return PIX_ERR_FORMAT;
  out.raster = std::move(raster);
  PixPageInfo& p = out.info;
  p = PixPageInfo{};
  p.width = static_cast<int32_t>(job.width);
  p.length = static_cast<int32_t>(job.height);
  p.bits_per_sample = 8;
  p.samples_per_pixel = job.components;
  p.photometric = job.components == 1 ? PIX_PHOTOMETRIC_BLACK_IS_ZERO : PIX_PHOTOMETRIC_RGB;
  p.compression = PIX_COMPRESSION_NONE;
  p.orientation = 1;
  p.planar = 1;
  int32_t dpi = job.density;
  if (job.density_unit == 2) dpi = static_cast<int32_t>(job.density * 254 / 100);
  if (job.density_unit == 0 || dpi <= 0) dpi = 72;
  p.x_resolution = p.y_resolution = PixRational{dpi, 1};
  p.bytes_per_line = static_cast<int32_t>(job.stride);
  return PIX_OK;
}

}  // namespace vd::pixkit
