/*
 * Decodes JPEG data in memory into a bitmap header and matching pixel rows. The public functions
 * choose row order and scale and hand over to Bridge, which opens the decoder, checks the frame
 * and picks a path by component count. One and three components are decoded straight into the
 * bitmap layout; four are decoded raw and converted to blue, green, red here. Results are built in
 * local vectors and moved to the caller only on success, so a failed call leaves the caller's
 * vectors as they were.
 */
#include "folvex/codecs/dct_bridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "folvex/codecs/tarn_jpeg.h"

namespace folvex {
namespace {

using vd::dib::kInfoHeaderSize;

// Returned for refusals decided here, such as an unsupported precision or a failed allocation;
// decoder errors are passed on as their own codes.
constexpr int32_t kRefused = -1;

struct Closer {
  void operator()(TarnJpegHandle* h) const { TarnJpegClose(h); }
};
using Decoder = std::unique_ptr<TarnJpegHandle, Closer>;

enum class Layout { BottomUp, TopDown };

int32_t Code(TarnResult r) { return static_cast<int32_t>(r); }

// Turns a failed allocation into false, so the callers can return kRefused.
bool Allocate(std::vector<uint8_t>& v, size_t n) {
  try {
    v.assign(n, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// One and three components through the bitmap layer.
int32_t DecodeColourOrGrey(TarnJpegHandle* h, uint32_t kind, int components, Layout layout, int scale,
                           std::vector<uint8_t>& info, std::vector<uint8_t>& bits) {
  // Grey images need room for a palette of 256 four-byte entries after the header.
  if (!Allocate(info, components == 1 ? kInfoHeaderSize + 1024 : kInfoHeaderSize)) return kRefused;
  vd::dib::BITMAPINFOHEADER preset;
  preset.biBitCount = static_cast<uint16_t>(8 * components);
  vd::dib::WriteInfoHeader(preset, info);
  const bool progressive = kind == kTarnFrameProgressive;
  if (!progressive && kind != kTarnFrameBaseline) return kRefused;
  // Only the baseline calls use this value. -1 means no scaling was asked for and becomes 3, the
  // step that DecodeFour also leaves at full size; progressive images are decoded without regard
  // to the scale.
  const int useScale = progressive || scale == -1 ? 3 : scale;
  // The first pass has no pixel buffer; the header is read back from info afterwards to work out
  // the size of bits.
  TarnResult r = progressive ? TarnJpegDecodeProgressiveToDib(h, 0, nullptr, info, 0)
                             : TarnJpegDecodeScaledToDib(h, 0, nullptr, info, useScale);
  if (r) return Code(r);
  auto header = *vd::dib::ReadInfoHeader(info);
  const size_t size = vd::dib::ImageBytes(header);
  if (size == 0 || !Allocate(bits, size)) return kRefused;
  // Progressive images come bottom-up from the scaled entry.
  if (layout == Layout::TopDown && !(progressive && scale != -1)) {
    // A negative height marks a top-down bitmap. It is written back before the second pass, which
    // receives the same info.
    header.biHeight = -header.biHeight;
    vd::dib::WriteInfoHeader(header, info);
  }
  const int32_t rows = std::abs(header.biHeight);
  r = progressive ? TarnJpegDecodeProgressiveToDib(h, rows, bits.data(), info, 0)
                  : TarnJpegDecodeScaledToDib(h, rows, bits.data(), info, useScale);
  return Code(r);
}

// Four components: decoded raw, then CMYK or Adobe YCCK to blue, green, red.
int32_t DecodeFour(TarnJpegHandle* h, uint32_t kind, Layout layout, int scale, bool invert,
                   std::vector<uint8_t>& info, std::vector<uint8_t>& bits) {
  int32_t width = 0, height = 0;
  if (scale != -1) {
    int32_t sw = 0, sh = 0;
    // The scaled size itself is not used; the call is there for its error code, which takes
    // precedence over the refusals below.
    if (const TarnResult r = TarnJpegGetScaledSize(h, &sw, &sh, scale)) return Code(r);
  }
  if (const TarnResult r = TarnJpegGetImageSize(h, &width, &height)) return Code(r);
  if (kind != kTarnFrameBaseline) return kRefused;
  std::vector<uint8_t> cmyk;
  if (!Allocate(cmyk, size_t(width) * 4 * size_t(height))) return kRefused;
  TarnJpegSetColorConverter(h);
  TarnJpegImage image;
  image.width = width;
  // Rows are packed without padding, as the conversion loop below expects when it steps by 4 *
  // width.
  image.stride = 4 * width;
  image.bitsPerPixel = 32;
  image.components = 4;
  image.data = cmyk.data();
  if (const TarnResult r = TarnJpegDecode(h, &image, height)) return Code(r);

  bool adobe = false;
  uint8_t transform = 0;
  if (const TarnResult r = PdfImageDctFindAdobe(h, &adobe, &transform)) return Code(r);
  // Without an Adobe marker, or with transform 0, the samples are taken as plain CMYK.
  const bool ycck = adobe && transform != 0;

  vd::dib::Dib rgb;
  if (vd::dib::Create24(width, height, rgb) != vd::dib::Status::Ok) return kRefused;
  const size_t stride = rgb.stride();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = cmyk.data() + size_t(y) * 4 * width;
    uint8_t* o = rgb.bits.data() + stride * size_t(y);
    for (int32_t x = 0; x < width; ++x, s += 4, o += 3) {
      int c0 = s[0], c1 = s[1], c2 = s[2], c3 = s[3];
      if (ycck) {
        // YCCK carries C, M, Y as the YCbCr of (255 - C, 255 - M, 255 - Y);
        // recovering them first lets the inversion below treat all four inks alike.
        auto lim = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
        const int r = lim(c0 + 1.402 * (c2 - 128));
        const int g = lim(c0 - 0.3441363 * (c1 - 128) - 0.71413636 * (c2 - 128));
        const int b = lim(c0 + 1.772 * (c1 - 128));
        // With c0 = 100 and c1 = c2 = 128, red, green and blue are all 100, so each ink becomes
        // 155. If c3 is 50 and nothing is inverted, each output byte is 255 - 155 - 50 = 50.
        c0 = 255 - r, c1 = 255 - g, c2 = 255 - b;
      }
      if (invert) c0 = 255 - c0, c1 = 255 - c1, c2 = 255 - c2, c3 = 255 - c3;
      // Ink and black are added and may exceed 255 together, hence the floor at 0. The bytes go
      // out as blue, green, red, so the third ink comes first.
      o[0] = static_cast<uint8_t>(std::max(0, 255 - c2 - c3));
      o[1] = static_cast<uint8_t>(std::max(0, 255 - c1 - c3));
      o[2] = static_cast<uint8_t>(std::max(0, 255 - c0 - c3));
    }
  }
  if (scale >= 0 && scale <= 2) {
    // Scales 0, 1 and 2 divide by 8, 4 and 2; 3 and -1 keep the full size. The quotient rounds
    // down, so a width of 5 at scale 0 would be 0 without the minimum of 1.
    const int f = 8 >> scale;
    vd::dib::Dib small;
    const auto st = vd::dib::Resize(rgb, std::max(1, width / f), std::max(1, height / f), vd::dib::Filter::Area, small);
    if (st != vd::dib::Status::Ok) return kRefused;
    rgb = std::move(small);
  }
  // The bits follow the row order the header states.
  vd::dib::BITMAPINFOHEADER header = vd::dib::HeaderOf(rgb);
  std::vector<uint8_t> outInfo, outBits;
  if (!Allocate(outInfo, kInfoHeaderSize) || !Allocate(outBits, rgb.bits.size())) return kRefused;
  const size_t rs = rgb.stride();
  for (int32_t y = 0; y < rgb.height; ++y) {
    // The converted rows run from the top, so bottom-up output reverses them: of three rows, row 0
    // goes to place 2. The sign of the height below has to match this choice.
    const int32_t to = layout == Layout::BottomUp ? rgb.height - 1 - y : y;
    std::memcpy(outBits.data() + rs * size_t(to), rgb.bits.data() + rs * size_t(y), rs);
  }
  if (layout == Layout::TopDown) header.biHeight = -header.biHeight;
  vd::dib::WriteInfoHeader(header, outInfo);
  info = std::move(outInfo);
  bits = std::move(outBits);
  return 0;
}

int32_t Bridge(std::vector<uint8_t>* infoOut, std::vector<uint8_t>* bitsOut, const uint8_t* data, int64_t length,
               Layout layout, int scale, DctOptions options) {
  if (!data || length < 0 || !infoOut || !bitsOut) return kRefused;
  TarnJpegHandle* raw = nullptr;
  if (const TarnResult r = TarnJpegOpen(data, length, 0, &raw)) return Code(r);
  // Closes the decoder on every return from here on.
  const Decoder h(raw);
  uint32_t kind = 0;
  int32_t components = 0, precision = 0;
  if (const TarnResult r = TarnJpegGetFrameType(h.get(), &kind)) return Code(r);
  if (const TarnResult r = TarnJpegGetComponents(h.get(), &components)) return Code(r);
  if (const TarnResult r = TarnJpegGetPrecision(h.get(), &precision)) return Code(r);
  if (precision != 8) return kRefused;
  std::vector<uint8_t> info, bits;
  // Stays kRefused for component counts other than 1, 3 and 4.
  int32_t result = kRefused;
  try {
    if (components == 1 || components == 3)
      result = DecodeColourOrGrey(h.get(), kind, components, layout, scale, info, bits);
    else if (components == 4)
      result = DecodeFour(h.get(), kind, layout, scale, options.invertCmyk, info, bits);
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
  if (result != 0) return result;
  *infoOut = std::move(info);
  *bitsOut = std::move(bits);
  return 0;
}

}  // namespace

// Walks the markers up to the end of the image and stops at the first APP14 segment that starts
// with "Adobe". Finding none is not an error: the result is kTarnOk with found false, so callers
// must check found as well.
TarnResult PdfImageDctFindAdobe(TarnJpegHandle* h, bool* found, uint8_t* transform) {
  if (!h || !found || !transform) return kTarnInvalid;
  *found = false;
  *transform = 0;
  uint32_t marker = 0;
  int32_t length = 0;
  // Every step of the browser moves forward through the data, so this ends.
  for (TarnResult r = TarnJpegGetMarkerInfo(h, 0, &marker, &length); r == kTarnOk;
       r = TarnJpegGetMarkerInfo(h, 1, &marker, &length)) {
    if (marker == 0xFFD9) break;
    // The transform flag is byte 11 of the segment, so shorter ones cannot hold it.
    if (marker != 0xFFEE || length < 12) continue;
    uint8_t head[12];
    if (const TarnResult e = TarnJpegReadMarkerData(h, head, 12, nullptr)) return e;
    if (std::memcmp(head, "Adobe", 5) == 0) {
      *found = true;
      *transform = head[11];
      break;
    }
  }
  return kTarnOk;
}

int32_t PdfImageDctToDib(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                         int64_t length, DctOptions options) {
  return Bridge(info, bits, data, length, Layout::BottomUp, -1, options);
}

int32_t PdfImageDctToDeviceDib(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                               int64_t length, DctOptions options) {
  return Bridge(info, bits, data, length, Layout::TopDown, -1, options);
}

int32_t PdfImageDctToDibScaled(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                               int64_t length, int scale, DctOptions options) {
  // -1 is refused here because Bridge takes it to mean a call without scaling. Scale 3 is not
  // quite the same: a progressive image of one or three components then stays bottom-up although
  // TopDown is passed.
  if (scale < 0 || scale > 3) return static_cast<int32_t>(kTarnBadValue);
  return Bridge(info, bits, data, length, Layout::TopDown, scale, options);
}

}  // namespace folvex
