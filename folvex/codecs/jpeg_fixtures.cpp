/*
 * Produces the inputs and expected outputs for decoder tests: synthetic pixels are compressed by
 * libjpeg under chosen options, and the bytes are decoded by libjpeg as the yardstick. TestPicture
 * feeds Encode, and its result goes both to the decoder being tested and to ReferenceDecode. Both
 * libjpeg directions run as a callback inside a wrapper's Run, whose boolean result decides
 * between the bytes and an empty vector, so callers test for emptiness.
 */
#include "folvex/codecs/jpeg_fixtures.h"

#include <algorithm>
#include <random>

#include "platform/jpeg/libjpeg.h"

namespace folvex::testing {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int width, int height, const EncodeOptions& o) {
  static jpeg_scan_info split[] = {
      {2, {0, 2}, 0, 0, 0, 0}, {1, {1}, 0, 0, 0, 0},  {1, {0}, 1, 63, 0, 0},
      {1, {1}, 1, 63, 0, 0},   {1, {2}, 1, 63, 0, 0},
  };
  vd::platform::JpegCompressor coder;
  const bool ok = coder.Run([&](jpeg_compress_struct& c) {
    coder.WriteToMemory();
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = o.components;
    c.in_color_space = o.components == 1 ? JCS_GRAYSCALE : o.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    if (o.components == 3 && o.rgb) jpeg_set_colorspace(&c, JCS_RGB);
    if (o.components == 4) jpeg_set_colorspace(&c, o.ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&c, o.quality, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = o.optimize ? TRUE : FALSE;
    c.restart_interval = static_cast<unsigned>(o.restartInterval);
    // The marker flags and the sampling loop below must follow jpeg_set_colorspace, which resets
    // both for the chosen colour space.
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    c.write_Adobe_marker = o.adobe ? TRUE : FALSE;
    for (int i = 0; i < c.num_components; ++i) {
      c.comp_info[i].h_samp_factor = i == 0 ? o.h0 : 1;
      c.comp_info[i].v_samp_factor = i == 0 ? o.v0 : 1;
    }
    if (o.progressive) jpeg_simple_progression(&c);
    // The script sends DC and AC in separate scans, so libjpeg writes a progressive file even when
    // o.progressive is false.
    if (o.splitDcScans) {
      c.scan_info = split;
      c.num_scans = 5;
    }
    jpeg_start_compress(&c, TRUE);
    const size_t stride = static_cast<size_t>(width) * o.components;
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * c.next_scanline);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
  });
  return ok ? coder.TakeOutput() : std::vector<uint8_t>();
}

void UseReferenceDecoding(jpeg_decompress_struct& d, unsigned denom) {
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  d.do_block_smoothing = FALSE;
  d.scale_num = 1;
  d.scale_denom = denom;
}

std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& jpeg, int denom, int* width, int* height,
                                     bool raw) {
  std::vector<uint8_t> result;
  vd::platform::JpegDecompressor decoder;
  const bool ok = decoder.Run([&](jpeg_decompress_struct& d) {
    decoder.ReadFrom(jpeg);
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header fills these fields with defaults, so setting them earlier would have no
    // effect.
    UseReferenceDecoding(d, static_cast<unsigned>(denom));
    if (d.num_components == 3) d.out_color_space = raw ? d.jpeg_color_space : JCS_RGB;
    jpeg_start_decompress(&d);
    *width = static_cast<int>(d.output_width);
    *height = static_cast<int>(d.output_height);
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    result.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = result.data() + stride * d.output_scanline;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
  });
  // After a failure partway, result may already be sized and partly filled; it is dropped so that
  // callers never compare half a picture.
  return ok ? result : std::vector<uint8_t>();
}

std::vector<uint8_t> TestPicture(int width, int height, int components, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // Both ramps wrap at 256. At width 100, x = 50, y = 0, c = 0 gives 50 * 255 / 100 = 127,
        // and noise then moves it by at most 4.
        int v = (x * (c + 1) * 255 / std::max(1, width) + y * (3 - c % 3) * 128 / std::max(1, height)) % 256;
        if ((x / 5 + y / 7 + c) % 11 == 0) v = 20;  // strokes with sharp edges
        v += static_cast<int>(rng() % 9) - 4;
        p[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return p;
}

}  // namespace folvex::testing
