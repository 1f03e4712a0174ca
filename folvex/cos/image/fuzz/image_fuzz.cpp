// Image decoding over arbitrary stream bytes: a header picks the chain, the
// sample depth, the colour family, the size and the fax parameters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "folvex/cos/image/image_decode.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Six header bytes are read below. Without this test size - 6 would wrap around for a shorter
  // input, and an input of exactly six bytes still runs, with an empty stream.
  if (size < 6) return 0;
  static const char* const kChains[] = {"", " 64", " 1 64", " 8", " 2", " 16", " 32", " 64 16", " 1 8", " 4"};
  static const int32_t kBits[] = {1, 2, 4, 8, 16};
  static const int32_t kFamilies[] = {kPdfCsDeviceGray, kPdfCsDeviceRGB, kPdfCsDeviceCMYK, kPdfCsIndexed, kPdfCsLab};
  PdfImage image;
  image.width = 1 + data[1] % 64;
  image.height = 1 + data[2] % 64;
  image.bitsPerComponent = kBits[data[3] % 5];
  image.colorSpace = std::make_shared<PdfColorSpace>();
  // One byte picks both depth and family: its remainder by 5 the depth, its quotient the family. A
  // value of 7 gives kBits[2], 4 bits, and kFamilies[1], RGB.
  image.colorSpace->family = kFamilies[(data[3] / 5) % 5];
  image.stream = std::make_unique<PdfStream>();
  image.stream->filterCodes = kChains[data[0] % 10];
  image.stream->length = static_cast<int32_t>(size - 6);
  image.stream->data.reset(new uint8_t[size - 6 + 1]);
  std::memcpy(image.stream->data.get(), data + 6, size - 6);
  auto fax = std::make_unique<PdfFilterParms>();
  fax->kind = PdfFilterParms::kCcitt;
  fax->ccitt.kPresent = 1;
  // The remainder keeps the sign, so k runs from -3 to 3 and reaches the Group 4, one-dimensional
  // and mixed fax decoders; 0xFF gives -1, 0x80 gives 0.
  fax->ccitt.k = static_cast<int8_t>(data[4]) % 4;
  fax->ccitt.blackIs1 = data[4] >> 7;
  fax->ccitt.encodedByteAlign = (data[4] >> 6) & 1;
  auto flate = std::make_unique<PdfFilterParms>();
  flate->kind = PdfFilterParms::kFlate;
  flate->flate = {10 + data[5] % 6, 1 + data[5] / 64, image.bitsPerComponent, image.width, -1};
  // The decoder looks parameters up by chain position and kind. With this bit set, " 64 16" finds
  // both entries; without it the fax entry stands first and a leading Flate step runs with no
  // predictor.
  if (data[5] & 8) {
    image.stream->parameters.push_back(std::move(flate));
    image.stream->parameters.push_back(std::move(fax));
  } else {
    image.stream->parameters.push_back(std::move(fax));
  }
  const uint64_t comps = image.colorSpace->family == kPdfCsDeviceRGB || image.colorSpace->family == kPdfCsLab ? 3
                         : image.colorSpace->family == kPdfCsDeviceCMYK                                         ? 4
                                                                                                                : 1;
  const uint64_t rowBytes =
      image.bitsPerComponent == 1 ? (static_cast<uint64_t>(image.width) + 7) / 8 : image.width * comps;
  const uint64_t stride = (rowBytes + 3) / 4 * 4;
  PdfImageRows rows;
  PdfImageDecodeData(&image, stride * static_cast<uint64_t>(image.height), stride, rowBytes, &rows);
  // A chain ending in DCT brings its own bitmap layout, so its bits are not read as Lab rows at
  // this stride.
  if (image.colorSpace->family == kPdfCsLab && rows.dibInfo.empty())
    PdfImageLabToRgb(rows.bits, image.height, stride, rowBytes, PdfLab{});
  return 0;
}
