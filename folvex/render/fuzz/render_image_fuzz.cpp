// Arbitrary bytes as an image: the first bytes choose its size, depth,
// colour space, /Decode, colour key and filter, the rest is its data. The
// bitmap made of it is bounded and holds every row its header describes;
// refusals leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "folvex/render/render_image_bitmap.h"
#include "platform/bitmap/dib.h"

using namespace folvex;

namespace {

constexpr size_t kHeader = 12;
// Pixels an image may have here: widths and heights up to 4095 each, but
// not both large at once; converting sixteen million pixels took a tenth of
// a second an input and explores nothing a long thin image does not. The
// bitmap code's own limits are far larger.
constexpr int64_t kMostPixels = 1 << 16;

std::shared_ptr<PdfColorSpace> Space(uint8_t pick, uint8_t hival) {
  auto cs = std::make_shared<PdfColorSpace>();
  const int32_t families[] = {kPdfCsDeviceGray, kPdfCsDeviceRGB, kPdfCsDeviceCMYK, kPdfCsCalRGB,
                              kPdfCsLab,        kPdfCsIndexed,   kPdfCsICCBased,   kPdfCsPattern};
  cs->family = families[pick % 8];
  if (cs->family == kPdfCsICCBased) cs->icc.n = pick / 8 % 5;
  if (cs->family == kPdfCsIndexed) {
    cs->indexed = std::make_unique<PdfIndexed>();
    cs->indexed->base = std::make_shared<PdfColorSpace>();
    cs->indexed->base->family = pick / 8 % 2 == 0 ? kPdfCsDeviceRGB : kPdfCsDeviceCMYK;
    cs->indexed->hival = hival;
    const size_t n = pick / 16 % 64;  // often shorter than hival promises
    cs->indexed->lookup = std::make_unique<PdfStream>();
    cs->indexed->lookup->length = static_cast<int32_t>(n);
    cs->indexed->lookup->data = std::make_unique<uint8_t[]>(n + 1);
    std::memset(cs->indexed->lookup->data.get(), pick, n);
  }
  return cs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  PdfImage image;
  image.width = data[0] | (data[1] & 0x0F) << 8;
  image.height = data[2] | (data[3] & 0x0F) << 8;
  if (int64_t{image.width} * image.height > kMostPixels) return 0;
  const int32_t depths[] = {1, 2, 4, 8, 16, 0, 3, 32};
  image.bitsPerComponent = depths[data[4] % 8];
  image.imageMask = data[4] & 0x80 ? 'y' : 'n';
  image.colorSpace = Space(data[5], data[6]);
  if (data[7] & 1) image.decode = {1, 0, 1, 0, 1, 0, 1, 0};
  if (data[7] & 2) image.decode.resize(2);
  if (data[7] & 4) image.colorKey = {data[8], data[9], 0, 255, data[8], data[9]};
  image.stream = std::make_unique<PdfStream>();
  const char* filters[] = {"", " 64", " 32", " 1", " 8", " 2 64", " 4", "-1"};
  image.stream->filterCodes = filters[data[10] % 8];
  const size_t n = size - kHeader;
  image.stream->length = static_cast<int32_t>(n);
  image.stream->data = std::make_unique<uint8_t[]>(n + 1);
  std::memcpy(image.stream->data.get(), data + kHeader, n);

  PdfImageBitmap bitmap;
  if (PdfImageMakeBitmap(image, &bitmap) != PdfImageStatus::kOk) {
    if (!bitmap.bits.empty()) std::abort();
    return 0;
  }
  const PdfDib& dib = bitmap.dib;
  if (dib.width <= 0 || dib.height >= 0) std::abort();
  const size_t rows = vd::dib::RowBytes(dib.width, dib.bitCount) * static_cast<size_t>(-int64_t{dib.height});
  if (rows == 0 || bitmap.bits.size() < rows) std::abort();
  if (!bitmap.keyMask.empty() &&
      bitmap.keyMask.size() < vd::dib::RowBytes(dib.width, 1) * static_cast<size_t>(-int64_t{dib.height})) {
    std::abort();
  }
  return 0;
}
