// The one file that talks to ZXing-cpp.
#include "filters/kestrel/page_barcodes.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include "filters/kestrel/kestrel_limits.h"

namespace kestrel {
namespace {

int32_t TypeOf(ZXing::BarcodeFormat format) {
  switch (format) {
    case ZXing::BarcodeFormat::EAN8: return kTypeEan8;
    case ZXing::BarcodeFormat::EAN13: return kTypeEan13;
    case ZXing::BarcodeFormat::Code39: return kTypeCode39;
    case ZXing::BarcodeFormat::ITF: return kTypeInterleaved2of5;
    case ZXing::BarcodeFormat::Codabar: return kTypeCodabar;
    case ZXing::BarcodeFormat::Code128: return kTypeCode128;
    default: return kOtherType;
  }
}

// One byte of luminance per pixel, 0 black, from a bilevel or gray page.
std::vector<uint8_t> Luminance(const PixPageInfo& page, std::size_t lineBytes,
                               const std::vector<uint8_t>& bytes, int32_t lines) {
  const auto width = static_cast<std::size_t>(page.width);
  std::vector<uint8_t> lum(width * static_cast<std::size_t>(lines));
  // White-is-zero pages store ink as 1 (bilevel) or as high values (gray).
  const bool inverted = page.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO;
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* line = bytes.data() + static_cast<std::size_t>(y) * lineBytes;
    uint8_t* out = lum.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      uint8_t v;
      if (page.bits_per_sample == 1) {
        v = (line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      } else {
        v = line[x];
      }
      out[x] = inverted ? static_cast<uint8_t>(255 - v) : v;
    }
  }
  return lum;
}

}  // namespace

void PageRaster::Begin(const PixPageInfo& page) {
  Reset();
  page_ = page;
  const bool bilevel = page.bits_per_sample == 1 && page.samples_per_pixel == 1;
  const bool gray = page.bits_per_sample == 8 && page.samples_per_pixel == 1;
  const bool colour = page.bits_per_sample == 8 && page.samples_per_pixel == 3 &&
                      (page.photometric == PIX_PHOTOMETRIC_RGB || page.photometric == PIX_PHOTOMETRIC_BGR);
  if (page.compression != PIX_COMPRESSION_NONE || !(bilevel || gray || colour)) return;
  if (page.width <= 0 || page.width > kMaxSearchedDimension) return;
  const std::size_t packed =
      (static_cast<std::size_t>(page.width) * page.bits_per_sample * page.samples_per_pixel + 7) / 8;
  lineBytes_ = page.bytes_per_line > 0 ? static_cast<std::size_t>(page.bytes_per_line) : packed;
  if (lineBytes_ < packed) return;
  usable_ = true;
}

void PageRaster::Add(std::span<const uint8_t> data) {
  if (!usable_) return;
  if (bytes_.size() + data.size() > kMaxSearchedPageBytes) {
    Reset();
    return;
  }
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void PageRaster::Reset() {
  usable_ = false;
  bytes_.clear();
  bytes_.shrink_to_fit();
}

std::vector<FoundBarcode> PageRaster::FindBarcodes() const {
  std::vector<FoundBarcode> found;
  if (!usable_ || lineBytes_ == 0) return found;
  // Only whole lines count; a page that ends short is searched as far as it goes.
  const auto lines = static_cast<int32_t>(
      std::min<std::size_t>(bytes_.size() / lineBytes_, kMaxSearchedDimension));
  if (lines <= 0) return found;

  ZXing::DecodeHints hints;
  hints.setTryHarder(true).setTryRotate(true).setMaxNumberOfSymbols(
      static_cast<uint8_t>(std::min<std::size_t>(kMaxBarcodesPerPage, 255)));
  ZXing::Results results;
  std::vector<uint8_t> lum;
  if (page_.samples_per_pixel == 3) {
    const auto format = page_.photometric == PIX_PHOTOMETRIC_BGR ? ZXing::ImageFormat::BGR
                                                                 : ZXing::ImageFormat::RGB;
    results = ZXing::ReadBarcodes(ZXing::ImageView(bytes_.data(), page_.width, lines, format,
                                                   static_cast<int>(lineBytes_)),
                                  hints);
  } else {
    lum = Luminance(page_, lineBytes_, bytes_, lines);
    results = ZXing::ReadBarcodes(
        ZXing::ImageView(lum.data(), page_.width, lines, ZXing::ImageFormat::Lum), hints);
  }
  for (const ZXing::Result& r : results) {
    if (!r.isValid()) continue;
    const auto& corner = r.position().topLeft();
    found.push_back({TypeOf(r.format()), corner.x, corner.y, r.text()});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return found;
}

}  // namespace kestrel
