#include "imagingkit/jpeg_encode.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace vd::pixkit {

namespace {

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void SilenceJpeg(j_common_ptr) {}

// Plain data only in here: longjmp from libjpeg must not skip destructors.
bool Encode(const JpegInput& in, unsigned char*& out, unsigned long& out_size) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  err.base.output_message = SilenceJpeg;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    out = nullptr;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = in.width;
  cinfo.image_height = in.height;
  cinfo.input_components = in.components;
  cinfo.in_color_space = in.components == 1 ? JCS_GRAYSCALE : in.bgr ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, in.quality, TRUE);
  // Standard tables and one segment per table: the layout the writer expects.
  cinfo.optimize_coding = FALSE;
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = in.density ? 1 : 0;
  cinfo.X_density = in.density ? in.density : 1;
  cinfo.Y_density = in.density ? in.density : 1;
  if (in.components == 3 && !in.subsample) {
    for (int c = 0; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(in.pixels + cinfo.next_scanline * in.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

pix_status EncodeJpeg(const JpegInput& in, std::vector<uint8_t>& out) {
  if (!in.pixels || in.width == 0 || in.height == 0 || (in.components != 1 && in.components != 3) ||
      in.quality < 1 || in.quality > 100)
    return PIX_ERR_PARAM;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (!Encode(in, buffer, size)) return PIX_ERR_PARAM;
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
  out.assign(buffer, buffer + size);
  return PIX_OK;
}

}  // namespace vd::pixkit
