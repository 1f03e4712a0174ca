#include "folvex/render/render_image_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/image/image_decode.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_limits.h"
#include "platform/bitmap/dib.h"

namespace folvex {
namespace {

// How the samples of a space become bitmap pixels.
enum class Layout { kStencil, kGray, kSeparation, kIndexed, kRgb, kCmyk, kNone };

// The family that decides the layout: an ICCBased space by its alternate,
// or by its component count when it names none.
int32_t EffectiveFamily(const PdfColorSpace* cs) {
  if (cs == nullptr) return kPdfCsNone;
  if (cs->family != kPdfCsICCBased) return cs->family;
  if (cs->icc.alternateFamily != kPdfCsNone) return cs->icc.alternateFamily;
  switch (cs->icc.n) {
    case 1: return kPdfCsDeviceGray;
    case 3: return kPdfCsDeviceRGB;
    case 4: return kPdfCsDeviceCMYK;
    default: return kPdfCsNone;
  }
}

Layout LayoutOf(const PdfImage& image) {
  if (image.imageMask == 'y') return Layout::kStencil;
  switch (EffectiveFamily(image.colorSpace.get())) {
    case kPdfCsDeviceGray:
    case kPdfCsCalGray: return Layout::kGray;
    case kPdfCsSeparation: return Layout::kSeparation;
    case kPdfCsIndexed: return Layout::kIndexed;
    case kPdfCsDeviceRGB:
    case kPdfCsCalRGB:
    case kPdfCsLab: return Layout::kRgb;
    case kPdfCsDeviceCMYK: return Layout::kCmyk;
    default: return Layout::kNone;
  }
}

int Components(Layout layout) { return layout == Layout::kRgb ? 3 : layout == Layout::kCmyk ? 4 : 1; }

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

uint64_t Aligned4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// True when /Decode swaps every component's range ([1 0] for each).
bool InvertingDecode(const std::vector<float>& decode, int components) {
  if (decode.size() != static_cast<size_t>(2 * components)) return false;
  for (size_t i = 0; i < decode.size(); i += 2) {
    if (decode[i] != 1.0f || decode[i + 1] != 0.0f) return false;
  }
  return true;
}

// 2- and 4-bit samples come out of the decoding as 0..3 and sample x 16;
// they are spread over 0..255 as l x 255 / (2^bits - 1) so that the
// lightest sample is white.
void SpreadSamples(std::span<uint8_t> bytes, int bits) {
  if (bits == 2) {
    for (uint8_t& v : bytes) v = static_cast<uint8_t>((v & 3) * 85);
  } else if (bits == 4) {
    for (uint8_t& v : bytes) v = static_cast<uint8_t>((v >> 4) * 17);
  }
}

void GrayRamp(PdfDib* dib) {
  for (uint32_t i = 0; i < 256; ++i) dib->palette[i] = Rgb(i, i, i);
}

// Indexed palette: entries 0..hival from the lookup table, read only as
// far as the decoded table holds whole entries.
bool FillIndexedPalette(const PdfColorSpace& cs, uint32_t entries, PdfDib* dib) {
  const PdfIndexed* idx = cs.indexed.get();
  if (idx == nullptr || idx->base == nullptr || idx->lookup == nullptr || idx->hival < 0) return false;
  PdfDecoded lookup;
  if (PdfFilterDecode(idx->lookup.get(), &lookup) != 0) return false;
  const std::span<const uint8_t> table = lookup.bytes();
  const uint32_t count = std::min<uint32_t>(entries, static_cast<uint32_t>(std::min(idx->hival, 255)) + 1);
  const PdfColorSpace& base = *idx->base;
  if (base.family == kPdfCsSeparation || base.family == kPdfCsDeviceN) {
    const size_t per = base.family == kPdfCsSeparation ? 1 : PdfColorSpaceComponents(base);
    if (per == 0) return false;
    const auto whole = static_cast<int32_t>(std::min<size_t>(count, table.size() / per));
    if (whole == 0) return true;
    std::array<vd::dib::RGBQUAD, 256> quads{};
    const std::span<vd::dib::RGBQUAD> out(quads.data(), static_cast<size_t>(whole));
    const int rc = base.family == kPdfCsSeparation
                       ? PdfColorSeparationPalette(base, table.first(static_cast<size_t>(whole) * per), whole - 1, out)
                       : PdfColorDeviceNPalette(base, table.first(static_cast<size_t>(whole) * per), whole - 1, out);
    if (rc != 0) return false;
    for (int32_t i = 0; i < whole; ++i) dib->palette[i] = Rgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    return true;
  }
  const int32_t family = EffectiveFamily(&base);
  const size_t per = family == kPdfCsDeviceGray ? 1 : family == kPdfCsDeviceCMYK ? 4 : 3;
  for (uint32_t i = 0; i < count && (i + 1) * per <= table.size(); ++i) {
    const uint8_t* p = table.data() + i * per;
    if (per == 1) {
      dib->palette[i] = Rgb(p[0], p[0], p[0]);
    } else if (per == 4) {
      const auto ink = [&](int c) { return static_cast<uint8_t>(255 - std::min(255, p[c] + p[3])); };
      dib->palette[i] = Rgb(ink(0), ink(1), ink(2));
    } else {
      dib->palette[i] = Rgb(p[0], p[1], p[2]);
    }
  }
  return true;
}

// A Separation image's palette: each sample value (already spread over
// 0..255) through the tint transform.
bool FillSeparationPalette(const PdfColorSpace& cs, PdfDib* dib) {
  std::array<uint8_t, 256> tints{};
  for (size_t i = 0; i < tints.size(); ++i) tints[i] = static_cast<uint8_t>(i);
  std::array<vd::dib::RGBQUAD, 256> quads{};
  if (PdfColorSeparationPalette(cs, tints, 255, quads) != 0) return false;
  for (size_t i = 0; i < quads.size(); ++i) dib->palette[i] = Rgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
  return true;
}

// The decoder's own bitmap of DCT data: its header and palette.
bool TakeDctBitmap(PdfImageRows& rows, PdfImageBitmap* out) {
  const auto header = vd::dib::ReadInfoHeader(rows.dibInfo);
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) return false;
  if (header->biBitCount != 8 && header->biBitCount != 24) return false;
  if (rows.bits.size() < vd::dib::ImageBytes(*header)) return false;
  out->dib.width = header->biWidth;
  out->dib.height = header->biHeight > 0 ? -header->biHeight : header->biHeight;
  out->dib.bitCount = header->biBitCount;
  if (header->biBitCount == 8) {
    const size_t entries = std::min<size_t>(256, (rows.dibInfo.size() - vd::dib::kInfoHeaderSize) / 4);
    if (entries == 0) {
      GrayRamp(&out->dib);
    } else {
      for (size_t i = 0; i < entries; ++i) {
        const uint8_t* q = rows.dibInfo.data() + vd::dib::kInfoHeaderSize + 4 * i;
        out->dib.palette[i] = Rgb(q[2], q[1], q[0]);
      }
    }
  }
  if (header->biHeight > 0) {  // bottom-up: turn the rows so that all bitmaps run top-down
    const size_t stride = vd::dib::RowBytes(header->biWidth, header->biBitCount);
    const auto h = static_cast<size_t>(header->biHeight);
    for (size_t y = 0; y < h / 2; ++y) {
      std::swap_ranges(rows.bits.begin() + static_cast<ptrdiff_t>(y * stride),
                       rows.bits.begin() + static_cast<ptrdiff_t>((y + 1) * stride),
                       rows.bits.begin() + static_cast<ptrdiff_t>((h - 1 - y) * stride));
    }
  }
  out->bits = std::move(rows.bits);
  return true;
}

// DCT data alone whose full-size 24-bit bitmap would pass 32 MiB is decoded
// reduced: 1/2 up to 128 MiB, 1/4 up to 512 MiB, 1/8 above (sizes in 64
// bits). -1: full size through the image decoding. CMYK data keeps full
// size, as only that path undoes the inverted inks.
int ReducedJpegScale(const PdfImage& image, int comps) {
  if (comps == 4 || image.stream == nullptr) return -1;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(image.stream->filterCodes, &codes) || codes.size() != 1 || codes[0] != kPdfFilterDct) {
    return -1;
  }
  const uint64_t bytes = uint64_t(image.width) * uint64_t(image.height) * 3;
  if (bytes <= limits::kJpegFullSizeBytes) return -1;
  if (bytes <= limits::kJpegHalfSizeBytes) return 2;
  if (bytes <= limits::kJpegQuarterSizeBytes) return 1;
  return 0;
}

// The colour-key mask of 8-bit samples (rows stride apart, RGB stored as
// BGR): a pixel is hidden when every component lies inside its pair.
std::vector<uint8_t> ColorKeyMask(const PdfImage& image, std::span<const uint8_t> rows, uint64_t stride, int comps,
                                  bool bgr) {
  const auto w = static_cast<uint64_t>(image.width), h = static_cast<uint64_t>(image.height);
  const uint64_t maskStride = Aligned4((w + 7) / 8);
  std::vector<uint8_t> mask(maskStride * h, 0);
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* row = rows.data() + y * stride;
    for (uint64_t x = 0; x < w; ++x) {
      bool hidden = true;
      for (int c = 0; c < comps && hidden; ++c) {
        const int component = bgr ? comps - 1 - c : c;
        const int v = row[x * comps + static_cast<uint64_t>(c)];
        hidden = v >= image.colorKey[2 * component] && v <= image.colorKey[2 * component + 1];
      }
      if (hidden) mask[y * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return mask;
}

void ReversePalette(PdfDib* dib, uint32_t entries) { std::reverse(dib->palette.begin(), dib->palette.begin() + entries); }

}  // namespace

PdfImageStatus PdfImageMakeBitmap(const PdfImage& image, PdfImageBitmap* out) {
  *out = PdfImageBitmap{};
  if (image.width <= 0 || image.height <= 0 || image.width > limits::kMaxImageSide ||
      image.height > limits::kMaxImageSide || image.stream == nullptr) {
    return PdfImageStatus::kBadImage;
  }
  if (int64_t{image.width} * image.height > limits::kMaxImagePixels) return PdfImageStatus::kTooLarge;
  // Data no decoder here reads (JPEG 2000) is told apart before the colour
  // space is asked for: such data may carry its own, and the image is
  // reported as left out either way.
  if (image.stream->filterCodes == kPdfFilterCodesUnknown) return PdfImageStatus::kNoDecoder;
  const Layout layout = LayoutOf(image);
  if (layout == Layout::kNone) return PdfImageStatus::kBadImage;
  const int bits = image.bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return PdfImageStatus::kBadImage;
  const int comps = Components(layout);
  // One bit a sample only where a sample is a whole pixel; indexes of 16 bits do not exist.
  if ((bits == 1 && comps != 1) || (layout == Layout::kStencil && bits != 1) ||
      (layout == Layout::kIndexed && bits == 16)) {
    return PdfImageStatus::kBadImage;
  }
  // Bytes of one decoded row (sizes are bounded above, so 64 bits hold them).
  const auto width = static_cast<uint64_t>(image.width);
  const auto height = static_cast<uint64_t>(image.height);
  uint64_t rowBytes = width * comps;  // 2, 4 (not Indexed), 8 and 16 bits: one byte a sample
  if (bits == 1) rowBytes = (width + 7) / 8;
  if (bits == 4 && layout == Layout::kIndexed) rowBytes = (width + 1) / 2;
  const uint64_t stride = Aligned4(rowBytes);

  PdfImageRows rows;
  int rc = 0;
  if (const int scale = ReducedJpegScale(image, comps); scale >= 0) {
    rc = PdfImageDecodeJpeg(&rows.dibInfo, &rows.bits, PdfStreamBytes(*image.stream), scale) == 1 ? 0 : -1;
  } else {
    if (stride * height > limits::kMaxImageBytes) return PdfImageStatus::kTooLarge;
    rc = PdfImageDecodeData(&image, stride * height, stride, rowBytes, &rows);
  }
  if (rc == kPdfFilterUnknown) return PdfImageStatus::kNoDecoder;
  if (rc != 0 && rows.bits.empty()) return PdfImageStatus::kUndecodable;
  if (!rows.dibInfo.empty()) {  // DCT data: the decoder made the bitmap
    if (!TakeDctBitmap(rows, out)) return PdfImageStatus::kUndecodable;
    if (InvertingDecode(image.decode, comps) && layout != Layout::kCmyk) {
      if (out->dib.bitCount == 8) {
        ReversePalette(&out->dib, 256);
      } else {
        for (uint8_t& v : out->bits) v = static_cast<uint8_t>(~v);
      }
    }
    return PdfImageStatus::kOk;
  }
  if (rows.bits.size() < stride * height) rows.bits.resize(stride * height);  // damaged fax data: what was decoded

  PdfDib& dib = out->dib;
  dib.width = image.width;
  dib.height = -image.height;
  // A colour key compares the samples as stored: 8-bit grey, index and RGB samples.
  if (image.colorKey.size() == static_cast<size_t>(2 * comps) && bits == 8 &&
      (layout == Layout::kGray || layout == Layout::kIndexed ||
       (layout == Layout::kRgb && EffectiveFamily(image.colorSpace.get()) == kPdfCsDeviceRGB))) {
    out->keyMask = ColorKeyMask(image, rows.bits, stride, comps, layout == Layout::kRgb);
  }
  const bool spread = layout != Layout::kIndexed && (bits == 2 || bits == 4);
  if (spread) SpreadSamples(rows.bits, bits);
  switch (layout) {
    case Layout::kStencil:
      dib.bitCount = 1;
      dib.palette[0] = 0x000000;
      dib.palette[1] = 0xFFFFFF;
      // Samples of 0 are painted; Decode [1 0] paints those of 1.
      if (InvertingDecode(image.decode, 1)) ReversePalette(&dib, 2);
      out->stencil = true;
      break;
    case Layout::kGray:
      dib.bitCount = bits == 1 ? 1 : 8;
      if (bits == 1) {
        dib.palette[1] = 0xFFFFFF;
      } else {
        GrayRamp(&dib);
      }
      if (InvertingDecode(image.decode, 1)) ReversePalette(&dib, bits == 1 ? 2 : 256);
      break;
    case Layout::kSeparation:
      dib.bitCount = bits == 1 ? 1 : 8;
      if (!FillSeparationPalette(*image.colorSpace, &dib)) return PdfImageStatus::kBadImage;
      if (bits == 1) dib.palette[1] = dib.palette[255];
      break;
    case Layout::kIndexed: {
      dib.bitCount = bits == 1 ? 1 : bits == 4 ? 4 : 8;  // 2-bit indexes come one a byte
      const uint32_t entries = dib.bitCount == 1 ? 2 : dib.bitCount == 4 ? 16 : 256;
      if (!FillIndexedPalette(*image.colorSpace, entries, &dib)) return PdfImageStatus::kBadImage;
      dib.colorsUsed = entries;
      break;
    }
    case Layout::kRgb: {
      dib.bitCount = 24;
      const int32_t family = EffectiveFamily(image.colorSpace.get());
      if (family == kPdfCsCalRGB) {
        PdfImageCalRgbToRgb(rows.bits, image.height, stride, rowBytes, image.colorSpace->calRgb);
      } else if (family == kPdfCsLab) {
        PdfImageLabToRgb(rows.bits, image.height, stride, rowBytes, image.colorSpace->lab);
      }
      if (InvertingDecode(image.decode, 3)) {
        for (uint8_t& v : rows.bits) v = static_cast<uint8_t>(~v);
      }
      break;
    }
    case Layout::kCmyk: {
      dib.bitCount = 24;
      const uint64_t bgrStride = Aligned4(width * 3);
      std::vector<uint8_t> bgr(bgrStride * height);
      PdfImageCmykToBgr(rows.bits, bgr, image.height, stride, bgrStride);
      rows.bits = std::move(bgr);
      break;
    }
    case Layout::kNone: return PdfImageStatus::kBadImage;
  }
  out->bits = std::move(rows.bits);
  return PdfImageStatus::kOk;
}

}  // namespace folvex
