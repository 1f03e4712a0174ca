/*
 * EncodeJpeg checks the input, then Encode feeds its rows to libjpeg inside one Run call and takes
 * the finished stream from memory. An empty vector is how Encode reports failure, and the caller's
 * output is replaced only on success.
 */
#include "imagingkit/jpeg_encode.h"

#include <utility>

#include "platform/jpeg/libjpeg.h"

namespace vd::pixkit {

namespace {

std::vector<uint8_t> Encode(const JpegInput& in) {
  platform::JpegCompressor coder;
  const bool ok = coder.Run([&](jpeg_compress_struct& info) {
    coder.WriteToMemory();
    info.image_width = in.width;
    info.image_height = in.height;
    info.input_components = in.components;
    info.in_color_space = in.components == 1 ? JCS_GRAYSCALE : in.bgr ? JCS_EXT_BGR : JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; they would also overwrite the
    // quality and sampling factors if those came earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, in.quality, TRUE);
    // Standard tables and one segment per table: the layout the writer expects.
    info.optimize_coding = FALSE;
    info.write_JFIF_header = TRUE;
    // Unit 1 is dots per inch; an unknown density is written as 1 by 1 without a unit.
    info.density_unit = in.density ? 1 : 0;
    info.X_density = in.density ? in.density : 1;
    info.Y_density = in.density ? in.density : 1;
    if (in.components == 3 && !in.subsample) {
      for (int c = 0; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
      }
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(in.pixels + info.next_scanline * in.stride);
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
  });
  return ok ? coder.TakeOutput() : std::vector<uint8_t>();
}

}  // namespace

pix_status EncodeJpeg(const JpegInput& in, std::vector<uint8_t>& out) {
  if (!in.pixels || in.width == 0 || in.height == 0 || (in.components != 1 && in.components != 3) ||
      in.quality < 1 || in.quality > 100)
    return PIX_ERR_PARAM;
  std::vector<uint8_t> coded = Encode(in);
  if (coded.empty()) return PIX_ERR_PARAM;
  out = std::move(coded);
  return PIX_OK;
}

}  // namespace vd::pixkit
