#include "filters/pageengine/page_images.h"

#include <new>

#include "filters/pageengine/engine_limits.h"
#include "filters/zelfpack/g4_encoder.h"
#include "filters/zelfpack/jpeg_writer.h"
#include "platform/jpeg/libjpeg.h"

namespace vd::pageengine {

std::size_t LineBytesFor(int kind, std::uint32_t width) {
  switch (kind) {
    case 1: return (static_cast<std::size_t>(width) + 7) / 8;
    case 2: return width;
    case 3: return 3 * static_cast<std::size_t>(width);
    default: return 0;
  }
}

bool EncodeG4(const RawPage& page, std::vector<std::uint8_t>& out) {
  out.clear();
  zelfpack::G4Encoder coder(page.width);
  if (!coder.Ready()) return false;
  const std::size_t line = LineBytesFor(1, page.width);
  for (std::uint32_t y = 0; y < page.length; ++y) {
    const auto row = page.pixels.subspan(static_cast<std::size_t>(y) * page.bytes_per_line, line);
    if (coder.EncodeLine(row, out) != 0) return false;
  }
  coder.Finish(out);
  return true;
}

void Downsample(RawPage& page, std::uint32_t from_dpi, std::uint32_t to_dpi, std::vector<std::uint8_t>& out) {
  if (page.kind != 2 && page.kind != 3) return;
  if (to_dpi == 0 || from_dpi <= to_dpi) return;
  const auto scaled = [&](std::uint32_t n) {
    const std::uint64_t v = (static_cast<std::uint64_t>(n) * to_dpi + from_dpi / 2) / from_dpi;
    return static_cast<std::uint32_t>(v == 0 ? 1 : v);
  };
  const std::uint32_t w = scaled(page.width);
  const std::uint32_t h = scaled(page.length);
  const int channels = page.kind == 2 ? 1 : 3;
  out.assign(static_cast<std::size_t>(w) * h * channels, 0);
  // Each target pixel averages the source pixels its area covers (whole
  // source pixels, every one of them counted once).
  for (std::uint32_t ty = 0; ty < h; ++ty) {
    const auto y0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ty) * page.length / h);
    auto y1 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ty + 1) * page.length / h);
    if (y1 <= y0) y1 = y0 + 1;
    for (std::uint32_t tx = 0; tx < w; ++tx) {
      const auto x0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tx) * page.width / w);
      auto x1 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tx + 1) * page.width / w);
      if (x1 <= x0) x1 = x0 + 1;
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = page.pixels.data() + static_cast<std::size_t>(y) * page.bytes_per_line;
        for (std::uint32_t x = x0; x < x1; ++x) {
          for (int c = 0; c < channels; ++c) sum[c] += row[static_cast<std::size_t>(x) * channels + c];
        }
      }
      const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      std::uint8_t* dst = out.data() + (static_cast<std::size_t>(ty) * w + tx) * channels;
      for (int c = 0; c < channels; ++c) dst[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  page.pixels = out;
  page.width = w;
  page.length = h;
  page.bytes_per_line = static_cast<std::size_t>(w) * channels;
}

bool EncodePageJpeg(const RawPage& page, std::uint32_t dpi, int quality, std::vector<std::uint8_t>& out) {
  if (page.kind != 2 && page.kind != 3) return false;
  const zelfpack::JpegPage jpeg{page.pixels, page.width,     page.length, dpi,
                                page.kind == 2 ? 1 : 2,      page.bytes_per_line,
                                quality,     /*subsample_chroma=*/true};
  return zelfpack::EncodeJpeg(jpeg, out);
}

std::vector<std::uint8_t> GreyForOcr(const RawPage& page) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(page.width) * page.length);
  for (std::uint32_t y = 0; y < page.length; ++y) {
    const std::uint8_t* row = page.pixels.data() + static_cast<std::size_t>(y) * page.bytes_per_line;
    std::uint8_t* dst = grey.data() + static_cast<std::size_t>(y) * page.width;
    for (std::uint32_t x = 0; x < page.width; ++x) {
      switch (page.kind) {
        case 1: dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0 : 255; break;
        case 2: dst[x] = row[x]; break;
        default: {
          const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);  // blue, green, red
          dst[x] = static_cast<std::uint8_t>((p[0] * 29u + p[1] * 150u + p[2] * 77u) >> 8);
        }
      }
    }
  }
  return grey;
}

namespace {

// `out` (when given) is sized before the first line is read, from the
// checked frame size; without it the lines go to one line of libjpeg's own
// memory.
bool DecodeWithLibjpeg(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>* out,
                       std::uint32_t* width, std::uint32_t* length) {
  // A warning (corrupt or missing data) ends the decoding at once: the stream
  // is damaged either way, and a stream that claims a huge frame over a few
  // bytes of data must not be decoded to its end on made-up data.
  platform::JpegDecompressor decoder(platform::JpegWarnings::kStop);
  bool decoded = false;
  const bool ran = decoder.Run([&](jpeg_decompress_struct& cinfo) {
    decoder.ReadFrom(jpeg);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0 ||
        (out != nullptr && static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxOcrPixels)) {
      return;
    }
    cinfo.out_color_space = JCS_GRAYSCALE;
    if (out == nullptr) {
      // Only checked: every coefficient is still entropy-decoded (where damage
      // shows), but at 1/8 scale the decoder keeps only each block's DC term,
      // so no inverse transform, upsampling or colour work is done.
      cinfo.scale_num = 1;
      cinfo.scale_denom = 8;
      cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    *width = cinfo.image_width;
    *length = cinfo.image_height;
    JSAMPARRAY scratch = nullptr;
    if (out != nullptr) {
      out->resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    } else {
      scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width, 1);
      // Skipped rows are still entropy-decoded, only not turned into pixels.
      // The last row is read: a skip to the very end would decode nothing.
      if (cinfo.output_height > 1) jpeg_skip_scanlines(&cinfo, cinfo.output_height - 1);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out != nullptr
                         ? out->data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width
                         : scratch[0];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    decoded = true;
  });
  return ran && decoded;
}

}  // namespace

bool DecodeJpegGrey(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>* out, std::uint32_t& width,
                    std::uint32_t& length) {
  if (out != nullptr) out->clear();
  width = length = 0;
  if (jpeg.empty() || jpeg.size() > kMaxJpegStreamBytes) return false;
  bool ok = false;
  try {
    ok = DecodeWithLibjpeg(jpeg, out, &width, &length);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok && out != nullptr) out->clear();
  return ok;
}

}  // namespace vd::pageengine
