// "RAS2JPG": turns a page of uncompressed lines (1-bit, 8-bit grey, 24-bit RGB
// or the kit's BGR order) into one baseline JPEG stream, handed down as a page
// with compression 6.
//
// The file writer wraps the stream into a TIFF with fixed table offsets, so
// the stream has exactly this layout: SOI, a JFIF APP0 of 16 bytes, one DQT
// segment per table, SOF0, one DHT segment per table (DC then AC per
// component table), SOS; standard Huffman tables, never optimised ones. Grey
// pages then have 328 header bytes, colour pages 623.
//
// "RAS2JPG,7" writes the same layout without chroma subsampling, for JPEG
// pages kept inside TIFF files.
#include <algorithm>
#include <vector>

#include "imagingkit/jpeg_encode.h"
#include "imagingkit/kit_filters.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/line_filter.h"

namespace vd::pixkit {

namespace {

constexpr intptr_t kDefaultQuality = 75;

class Ras2Jpg final : public LineFilter {
 public:
  explicit Ras2Jpg(bool full_chroma) : full_chroma_(full_chroma) {}

 private:
  void DefineTags(TagStore& tags) override {
    tags.DefineLong(TAG_JPEGQUALITY, kDefaultQuality);
    tags.SetChoiceRange(TAG_JPEGQUALITY, 1, 100, 1);
  }

  pix_status BeginPage(PixFilter&, const PixPageInfo& in, int64_t line_bytes) override {
    const int bits = in.bits_per_sample * in.samples_per_pixel;
    if (bits != 1 && bits != 8 && bits != 24) return PIX_ERR_PARAM;
    if (in.bits_per_sample != 1 && in.bits_per_sample != 8) return PIX_ERR_PARAM;
    in_ = in;
    line_bytes_ = line_bytes;
    out_stride_ = static_cast<size_t>(in.width) * (bits == 24 ? 3 : 1);
    pixels_.clear();
    return PIX_OK;
  }

  pix_status Lines(PixFilter&, std::span<uint8_t> lines, int64_t count) override {
    const size_t before = pixels_.size();
    if (static_cast<int64_t>(before) + count * static_cast<int64_t>(out_stride_) > kMaxPageBytes)
      return PIX_ERR_LIMIT;
    pixels_.resize(before + static_cast<size_t>(count) * out_stride_);
    for (int64_t y = 0; y < count; ++y) {
      const uint8_t* src = lines.data() + y * line_bytes_;
      uint8_t* dst = pixels_.data() + before + static_cast<size_t>(y) * out_stride_;
      ConvertLine(src, dst);
    }
    return PIX_OK;
  }

  // 1-bit lines become 8-bit grey; white-is-zero grey is turned over; colour
  // stays as it came (the encoder reads BGR order directly).
  void ConvertLine(const uint8_t* src, uint8_t* dst) const {
    const int32_t w = in_.width;
    if (in_.bits_per_sample == 1) {
      const bool one_is_white = in_.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO;
      for (int32_t x = 0; x < w; ++x) {
        const bool bit = (src[x >> 3] >> (7 - (x & 7))) & 1;
        dst[x] = (bit == one_is_white) ? 255 : 0;
      }
    } else if (in_.samples_per_pixel == 1 && in_.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) {
      for (int32_t x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(255 - src[x]);
    } else {
      std::copy_n(src, out_stride_, dst);
    }
  }

  pix_status EndPage(PixFilter& self, const PixPageInfo& in, int64_t lines) override {
    if (lines <= 0) return PIX_ERR_PARAM;
    intptr_t quality = kDefaultQuality;
    self.Tags().GetLong(TAG_JPEGQUALITY, 0, quality);
    const bool colour = in_.samples_per_pixel == 3;

    JpegInput job;
    job.pixels = pixels_.data();
    job.stride = out_stride_;
    job.width = static_cast<uint32_t>(in_.width);
    job.height = static_cast<uint32_t>(lines);
    job.components = colour ? 3 : 1;
    job.bgr = colour && in_.photometric == PIX_PHOTOMETRIC_BGR;
    job.quality = static_cast<int>(std::clamp<intptr_t>(quality, 1, 100));
    job.subsample = !full_chroma_;
    const PixRational r = in.x_resolution;
    if (r.denominator > 0 && r.numerator > 0 && r.numerator / r.denominator <= 65535)
      job.density = static_cast<uint16_t>(r.numerator / r.denominator);
    else if (r.denominator == 0 && r.numerator > 0 && r.numerator <= 65535)
      job.density = static_cast<uint16_t>(r.numerator);
    std::vector<uint8_t> stream;
    const pix_status encoded = EncodeJpeg(job, stream);
    pixels_ = {};
    if (encoded < 0) return encoded;

    PixPageInfo out = in;
    out.length = static_cast<int32_t>(lines);
    out.bits_per_sample = 8;
    out.samples_per_pixel = colour ? 3 : 1;
    out.photometric = colour ? PIX_PHOTOMETRIC_RGB : PIX_PHOTOMETRIC_BLACK_IS_ZERO;
    out.compression = PIX_COMPRESSION_JPEG;
    out.bytes_per_line = 0;
    if (const pix_status s = PixSendNext(&self, PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&out));
        s < 0)
      return s;
    if (const pix_status s = SendData(self, stream); s < 0)
      return s;
    return PixSendNext(&self, PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&out));
  }

  bool full_chroma_;
  PixPageInfo in_{};
  int64_t line_bytes_ = 0;
  size_t out_stride_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace

std::unique_ptr<KitDriver> MakeRas2Jpg(std::string_view parameter) {
  if (parameter.empty()) return std::make_unique<Ras2Jpg>(false);
  if (parameter == "7") return std::make_unique<Ras2Jpg>(true);
  return nullptr;
}

}  // namespace vd::pixkit
