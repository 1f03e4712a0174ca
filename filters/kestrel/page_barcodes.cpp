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

// One byte of luminance per pixel, 0 black, from any page layout we read.
std::vector<uint8_t> Luminance(const PixPageInfo& page, std::size_t lineBytes,
                               const std::vector<uint8_t>& bytes, int32_t lines) {
  const auto width = static_cast<std::size_t>(page.width);
  std::vector<uint8_t> lum(width * static_cast<std::size_t>(lines));
  // White-is-zero pages store ink as 1 (bilevel) or as high values (gray).
  const bool inverted = page.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO;
  const bool bgr = page.photometric == PIX_PHOTOMETRIC_BGR;
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* line = bytes.data() + static_cast<std::size_t>(y) * lineBytes;
    uint8_t* out = lum.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (page.samples_per_pixel == 3) {
        const uint8_t* p = line + 3 * x;
        const unsigned r = bgr ? p[2] : p[0], g = p[1], b = bgr ? p[0] : p[2];
        out[x] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
        continue;
      }
      const uint8_t v = page.bits_per_sample == 1 ? ((line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : line[x];
      out[x] = inverted ? static_cast<uint8_t>(255 - v) : v;
    }
  }
  return lum;
}

// A page's luminance, on which found symbols are painted over.
struct Canvas {
  std::vector<uint8_t>& lum;
  int width;
  int height;

  bool Dark(int x, int y) const { return lum[static_cast<std::size_t>(y) * width + x] < 128; }
  bool AnyDark(int x0, int x1, int y0, int y1) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Dark(x, y)) return true;
    return false;
  }
  void Paint(int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      std::fill_n(lum.begin() + static_cast<std::ptrdiff_t>(y) * width + x0, x1 - x0 + 1, uint8_t{255});
  }
};

// Paints a found symbol white. A linear symbol is found on a few scan lines
// only, so its bars are followed along their length until they end.
void PaintOver(Canvas& c, const ZXing::Result& r) {
  const auto& q = r.position();
  int x0 = c.width, x1 = -1, y0 = c.height, y1 = -1;
  for (const auto& p : q) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const auto clampX = [&](int v) { return std::clamp(v, 0, c.width - 1); };
  const auto clampY = [&](int v) { return std::clamp(v, 0, c.height - 1); };
  const bool linear = ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(r.format());
  if (!linear) {
    const int mx = (x1 - x0) / 8 + 2, my = (y1 - y0) / 8 + 2;
    c.Paint(clampX(x0 - mx), clampX(x1 + mx), clampY(y0 - my), clampY(y1 + my));
    return;
  }
  const int turn = ((r.orientation() % 180) + 180) % 180;
  const bool barsAcross = turn < 45 || turn >= 135;  // bars run top to bottom
  x0 = clampX(x0 - 2);
  x1 = clampX(x1 + 2);
  y0 = clampY(y0 - 2);
  y1 = clampY(y1 + 2);
  if (barsAcross) {
    while (y0 > 0 && c.AnyDark(x0, x1, y0 - 1, y0 - 1)) --y0;
    while (y1 < c.height - 1 && c.AnyDark(x0, x1, y1 + 1, y1 + 1)) ++y1;
  } else {
    while (x0 > 0 && c.AnyDark(x0 - 1, x0 - 1, y0, y1)) --x0;
    while (x1 < c.width - 1 && c.AnyDark(x1 + 1, x1 + 1, y0, y1)) ++x1;
  }
  c.Paint(x0, x1, y0, y1);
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
  std::vector<uint8_t> lum = Luminance(page_, lineBytes_, bytes_, lines);
  Canvas canvas{lum, page_.width, lines};

  // The barcode library of this platform (ZXing-cpp 1.4) stops the process
  // on an internal assertion when one search collects several symbols and
  // two of them carry the same code, or when a reduced-size pass meets a
  // symbol again. So each search asks for one symbol, which is then painted
  // over before the next search.
  ZXing::DecodeHints hints;
  hints.setTryHarder(true).setTryRotate(true).setTryDownscale(false).setMaxNumberOfSymbols(1);
  for (std::size_t pass = 0; pass < kMaxSearchedBarcodes; ++pass) {
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(lum.data(), page_.width, lines, ZXing::ImageFormat::Lum), hints);
    if (!r.isValid()) break;
    const auto& corner = r.position().topLeft();
    FoundBarcode code{TypeOf(r.format()), corner.x, corner.y, r.text()};
    // A symbol that painting did not remove would be found forever.
    const bool again = std::any_of(found.begin(), found.end(), [&](const FoundBarcode& f) {
      return f.x == code.x && f.y == code.y && f.text == code.text;
    });
    if (again) break;
    found.push_back(std::move(code));
    PaintOver(canvas, r);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return found;
}

}  // namespace kestrel
