#include <cstddef>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_driver.h"
#include "platform/jpeg/libjpeg.h"

namespace vd::pixkit {

namespace {

// The raster is sized before decoding starts: libjpeg leaves a failed step
// by longjmp, past anything that would own memory.
struct Job {
  std::span<const uint8_t> bytes;
  uint8_t* raster = nullptr;
  size_t stride = 0;
  uint32_t width = 0, height = 0;
  int components = 0;
  uint16_t density = 0;
  uint8_t density_unit = 0;
};

// Step 1 reads the header; step 2 decodes into the raster the caller sized.
bool Header(Job& job) {
  platform::JpegDecompressor decoder;
  return decoder.Run([&](jpeg_decompress_struct& info) {
    decoder.ReadFrom(job.bytes);
    jpeg_read_header(&info, TRUE);
    job.width = info.image_width;
    job.height = info.image_height;
    job.components = info.num_components == 1 ? 1 : 3;
    job.density = info.X_density;
    job.density_unit = info.density_unit;
  });
}

bool Body(Job& job) {
  platform::JpegDecompressor decoder;
  bool whole = false;
  const bool ran = decoder.Run([&](jpeg_decompress_struct& info) {
    decoder.ReadFrom(job.bytes);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = job.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width != job.width || info.output_height != job.height ||
        info.output_components != job.components) {
      return;
    }
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = job.raster + static_cast<size_t>(info.output_scanline) * job.stride;
      if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    // A stream cut short decodes to grey rows; libjpeg warns but goes on. A
    // warning is taken as damage.
    whole = decoder.warnings() == 0;
    jpeg_finish_decompress(&info);
  });
  return ran && whole;
}

}  // namespace

pix_status DecodeJpeg(std::span<const uint8_t> bytes, DecodedImage& out) {
  if (bytes.size() < 4) return PIX_ERR_FORMAT;
  Job job{bytes};
  if (!Header(job)) return PIX_ERR_FORMAT;
  if (!ImageSizeAllowed(job.width, job.height, 8 * job.components)) return PIX_ERR_LIMIT;
  job.stride = static_cast<size_t>(job.width) * static_cast<size_t>(job.components);
  std::vector<uint8_t> raster(job.stride * job.height);
  job.raster = raster.data();
  if (!Body(job)) return PIX_ERR_FORMAT;
  out.raster = std::move(raster);
  int32_t dpi = job.density;
  if (job.density_unit == 2) dpi = static_cast<int32_t>(job.density * 254 / 100);
  if (job.density_unit == 0 || dpi <= 0) dpi = 72;
  PixPageInfo& p = out.info;
  p = DecodedPageInfo(job.width, job.height, dpi);
  p.bits_per_sample = 8;
  p.samples_per_pixel = job.components;
  p.photometric = job.components == 1 ? PIX_PHOTOMETRIC_BLACK_IS_ZERO : PIX_PHOTOMETRIC_RGB;
  p.bytes_per_line = static_cast<int32_t>(job.stride);
  return PIX_OK;
}

}  // namespace vd::pixkit
