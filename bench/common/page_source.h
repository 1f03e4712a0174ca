// A scanner device for benchmarks: hands out pages of one format from a list
// of ready buffers (cycled), in whatever block sizes the kit asks for.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

namespace vd::bench {

// The format of 1-bit pages as a scanner delivers them (1 black).
inline PixPageInfo BilevelFormat(int32_t width, int32_t length, int32_t dpi) {
  PixPageInfo format{};
  format.width = width;
  format.length = length;
  format.bits_per_sample = 1;
  format.samples_per_pixel = 1;
  format.photometric = PIX_PHOTOMETRIC_WHITE_IS_ZERO;
  format.compression = PIX_COMPRESSION_NONE;
  format.x_resolution = format.y_resolution = PixRational{dpi, 1};
  return format;
}

class PageListSource final : public pixkit::ScannerDevice {
 public:
  // The format is also told through the usual image tags, for hosts that
  // read them before a scan (the automatic pipe, the output compression).
  PageListSource(const PixPageInfo& format, const std::vector<std::vector<uint8_t>>* pages)
      : format_(format), pages_(pages) {
    tags_.DefineLong(TAG_IMAGEWIDTH, format.width);
    tags_.DefineLong(TAG_IMAGELENGTH, format.length);
    tags_.DefineLong(TAG_BITSPERSAMPLE, format.bits_per_sample);
    tags_.DefineLong(TAG_SAMPLESPERPIXEL, format.samples_per_pixel);
    tags_.DefineLong(TAG_PHOTOMETRICINTERPRETATION, format.photometric);
    tags_.DefineLong(TAG_COMPRESSION, format.compression);
    tags_.DefineRational(TAG_XRESOLUTION, format.x_resolution);
    tags_.DefineRational(TAG_YRESOLUTION, format.y_resolution);
    tags_.DefineLong(TAG_FEEDER, PIX_FEEDER_HAS_FEEDER | PIX_FEEDER_LOADED);
  }
  pixkit::TagStore& Tags() override { return tags_; }
  std::string VendorText() const override { return "benchmark pages"; }
  pix_status PageLoaded(int32_t& state) override {
    state = left_ > 0 ? 2 : 0;
    return PIX_OK;
  }
  pix_status StartPage(PixPageInfo& p) override {
    if (left_ == 0) return PIX_ERR_FEEDER_EMPTY;
    p = format_;
    at_ = 0;
    return PIX_OK;
  }
  pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) override {
    const auto& page = (*pages_)[next_ % pages_->size()];
    bytes = std::min(buffer.size(), page.size() - at_);
    std::memcpy(buffer.data(), page.data() + at_, bytes);
    at_ += bytes;
    return PIX_OK;
  }
  pix_status EndPage(pixkit::ScanPageEnd&) override {
    --left_;
    ++next_;
    return PIX_OK;
  }
  void Cancel() override {}
  // The feeder holds `pages` more pages.
  void Refill(int pages) { left_ = pages; }

 private:
  PixPageInfo format_;
  const std::vector<std::vector<uint8_t>>* pages_;
  pixkit::TagStore tags_;
  size_t at_ = 0;
  size_t next_ = 0;
  int left_ = 0;
};

}  // namespace vd::bench
