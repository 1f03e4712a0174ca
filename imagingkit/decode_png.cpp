/*
 * Decodes a PNG into a raster of 1-bit grey, 8-bit grey or 24-bit RGB and fills in its page info.
 * DecodePng sends the same bytes through Run twice: the first pass stops after the header, so that
 * the size limit is checked and the raster sized before the second pass writes pixels. Job carries
 * the state between the passes, and the read position must go back to 0 before the second.
 */
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

namespace {

struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  // The position never passes the end, so the subtraction cannot wrap. png_error does not return,
  // so the copy below runs only when enough bytes are left.
  if (count > src->bytes.size() - src->at) png_error(png, "truncated");
  std::memcpy(out, src->bytes.data() + src->at, count);
  src->at += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Plain data only between setjmp and longjmp.
struct Job {
  Source src;
  png_uint_32 width = 0, height = 0;
  int grey_bits = 0;  // 1 or 8 for grey output, 0 for RGB
  bool white_is_zero = false;
  uint8_t* raster = nullptr;
  size_t stride = 0;
  png_uint_32 dpi = 0;
  bool header_only = true;
};

bool Run(Job& job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Errors from libpng, ReadBytes included, land here. Both pointers are set before setjmp and not
  // changed until they are destroyed, so they still hold their values after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &job.src, ReadBytes);
  png_read_info(png, info);
  job.width = png_get_image_width(png, info);
  job.height = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  png_uint_32 xres = 0, yres = 0;
  int unit = 0;
  // pHYs counts pixels per metre: 11811 gives 299.9994, which rounds to 300 dpi.
  if (png_get_pHYs(png, info, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER)
    job.dpi = static_cast<png_uint_32>(xres * 254.0 / 10000.0 + 0.5);
  const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  job.grey_bits = grey ? (depth == 1 ? 1 : 8) : 0;
  if (job.header_only) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  if (depth == 16) png_set_strip_16(png);
  if (colour & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (grey && depth < 8 && depth != 1) png_set_expand_gray_1_2_4_to_8(png);
  // Palette expansion can turn tRNS into an alpha channel, which would make rows wider than the
  // stride.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != job.stride) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // An interlaced image takes seven passes over the same rows, each filling in more pixels, so the
  // whole raster must stay in place.
  for (int pass = png_set_interlace_handling(png); pass > 0; --pass) {
    for (png_uint_32 y = 0; y < job.height; ++y) png_read_row(png, job.raster + y * job.stride, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

pix_status DecodePng(std::span<const uint8_t> bytes, DecodedImage& out) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return PIX_ERR_FORMAT;
  Job job{Source{bytes}};
  if (!Run(job)) return PIX_ERR_FORMAT;
  const int bits = job.grey_bits ? job.grey_bits : 24;
  if (!ImageSizeAllowed(job.width, job.height, bits)) return PIX_ERR_LIMIT;
  // Rounds up to whole bytes: 10 pixels at 1 bit take 2 bytes.
  job.stride = (static_cast<size_t>(job.width) * static_cast<size_t>(bits) + 7) / 8;
  std::vector<uint8_t> raster(job.stride * job.height);
  job.raster = raster.data();
  job.src.at = 0;
  job.header_only = false;
  if (!Run(job)) return PIX_ERR_FORMAT;
  out.raster = std::move(raster);
  const int32_t dpi = job.dpi > 0 && job.dpi <= 65535 ? static_cast<int32_t>(job.dpi) : 72;
  PixPageInfo& p = out.info;
  p = DecodedPageInfo(job.width, job.height, dpi);
  p.bits_per_sample = job.grey_bits ? job.grey_bits : 8;
  p.samples_per_pixel = job.grey_bits ? 1 : 3;
  // PNG grey is black at 0.
  p.photometric = job.grey_bits ? PIX_PHOTOMETRIC_BLACK_IS_ZERO : PIX_PHOTOMETRIC_RGB;
  p.bytes_per_line = static_cast<int32_t>(job.stride);
  return PIX_OK;
}

}  // namespace vd::pixkit
