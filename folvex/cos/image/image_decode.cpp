#include "folvex/cos/image/image_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "folvex/codecs/ccitt.h"
#include "folvex/codecs/dct_bridge.h"
#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/status.h"

namespace folvex {

namespace {

int32_t Family(const PdfImage& image) { return image.colorSpace ? image.colorSpace->family : kPdfCsNone; }

// Three-component families whose rows are turned into the DIB's BGR order
// (CalRGB's converter then reads and writes BGR pixels, as Lab's does).
bool IsRgbOrder(const PdfImage& image) {
  const int32_t f = Family(image);
  return f == kPdfCsDeviceRGB || f == kPdfCsCalRGB || f == kPdfCsLab ||
         (f == kPdfCsICCBased && image.colorSpace->icc.alternateFamily == kPdfCsDeviceRGB);
}

bool Widens4(const PdfImage& image) { return image.bitsPerComponent == 4 && Family(image) != kPdfCsIndexed; }

// Bytes of one stored row for rowBytes output bytes (rows start on a byte
// boundary in the stored data).
uint64_t SourceRowBytes(const PdfImage& image, uint64_t rowBytes) {
  if (Widens4(image)) return (rowBytes * 4 + 7) / 8;
  if (image.bitsPerComponent == 2) return (rowBytes * 2 + 7) / 8;
  if (image.bitsPerComponent == 16) return rowBytes * 2;
  return rowBytes;
}

bool ValidBits(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// The parameter entry of a chain position, when it is of the kind asked.
const PdfFilterParms* ParmsAt(const PdfStream& stream, size_t i, int32_t kind) {
  if (i >= stream.parameters.size() || !stream.parameters[i] || stream.parameters[i]->kind != kind) return nullptr;
  return stream.parameters[i].get();
}

// Fax data to 1-bit rows, which are then laid out at the stride.
int DecodeFax(const PdfImage& image, const PdfFilterParms* parms, std::span<const uint8_t> data,
              uint64_t rowBytes, uint64_t stride, std::vector<uint8_t>* out) {
  // Without parameters the format's defaults hold: K 0, BlackIs1 false.
  const PdfCcittParms defaults;
  const PdfCcittParms& p = parms ? parms->ccitt : defaults;
  CcittOptions options;
  options.blackIs1 = p.blackIs1 == 1;
  options.encodedByteAlign = p.encodedByteAlign == 1;
  options.endOfBlock = p.endOfBlock != 0;  // 2, not given, means the default true
  const uint64_t faxRow = (static_cast<uint64_t>(image.width) + 7) / 8;
  if (faxRow * static_cast<uint64_t>(image.height) > limits::kMaxImageBytes) return kPdfNoMemory;
  std::vector<uint8_t> rows(faxRow * static_cast<uint64_t>(image.height));
  const auto size = static_cast<int64_t>(rows.size());
  const auto length = static_cast<int64_t>(data.size());
  int r = kCcittBadArgs;
  if (!data.empty()) {
    if (p.k < 0) {
      r = options.encodedByteAlign
              ? PdfCcittDecodeG4Aligned(data.data(), image.width, image.height, length, rows.data(), size, options)
              : PdfCcittDecodeG4(data.data(), image.width, image.height, length, rows.data(), size, options);
    } else if (p.k == 0) {
      r = PdfCcittDecodeG31D(data.data(), image.width, image.height, length, rows.data(), size, options);
    } else {
      r = PdfCcittDecodeG32D(data.data(), image.width, image.height, length, rows.data(), size, p.k, options);
    }
  }
  if (r == kCcittNoMemory) return kPdfNoMemory;
  const uint64_t copy = std::min(rowBytes, faxRow);
  for (uint64_t y = 0; y < static_cast<uint64_t>(image.height); ++y)
    std::memcpy(out->data() + y * stride, rows.data() + y * faxRow, copy);
  return r == kCcittOk ? kPdfOk : kPdfFilterDamaged;
}

// Inflates no more than cap bytes: the image never needs more, and a small
// hostile stream must not swell to the general decoding cap. `expected`
// bytes are made room for at first. What comes before damage is kept.
// False when zlib cannot start.
bool InflateAtMost(std::span<const uint8_t> input, size_t cap, size_t expected, std::vector<uint8_t>* out) {
  z_stream z{};
  // Behind a plain zlib header (deflate, no preset dictionary) the data is
  // inflated raw: its Adler-32 trailer, which decides nothing here (the
  // rows inflated so far are drawn whether it matches or not), is not
  // worked out over every byte of the image.
  const bool plainHeader = input.size() >= 2 && (input[0] & 0x0F) == 8 && (input[0] >> 4) <= 7 &&
                           (input[0] * 256 + input[1]) % 31 == 0 && (input[1] & 0x20) == 0;
  if (plainHeader) input = input.subspan(2);
  if ((plainHeader ? inflateInit2(&z, -15) : inflateInit(&z)) != Z_OK) return false;
  // Room for what the rows are expected to need first, more only as the
  // data asks for it: memory is touched (and zeroed) only where it is used.
  out->resize(std::min(cap, expected));
  size_t inPos = 0, outPos = 0;
  for (;;) {
    if (outPos == out->size() && out->size() < cap) {
      out->resize(std::min(cap, std::max<size_t>(2 * out->size(), 4096)));
    }
    const size_t inChunk = std::min<size_t>(input.size() - inPos, UINT32_MAX);
    const size_t outChunk = std::min<size_t>(out->size() - outPos, UINT32_MAX);
    z.next_in = const_cast<Bytef*>(input.data() + inPos);
    z.avail_in = static_cast<uInt>(inChunk);
    z.next_out = out->data() + outPos;
    z.avail_out = static_cast<uInt>(outChunk);
    const int rc = inflate(&z, Z_NO_FLUSH);
    inPos += inChunk - z.avail_in;
    outPos += outChunk - z.avail_out;
    if (rc != Z_OK || outPos == cap || (inChunk - z.avail_in == 0 && outChunk - z.avail_out == 0)) break;
  }
  inflateEnd(&z);
  out->resize(outPos);
  return true;
}

int DecodeDct(const PdfImage& image, std::span<const uint8_t> data, PdfImageRows* out) {
  DctOptions options;
  // CMYK stored the Adobe way carries /Decode [1 0 1 0 1 0 1 0].
  options.invertCmyk = image.colorSpace && PdfColorSpaceComponents(*image.colorSpace) == 4 &&
                       image.decode.size() >= 2 && image.decode[0] == 1.0f && image.decode[1] == 0.0f;
  std::vector<uint8_t> info, bits;
  if (PdfImageDctToDeviceDib(&info, &bits, data.data(), static_cast<int64_t>(data.size()), options) != 0) {
    out->bits.clear();
    return kPdfFilterDamaged;
  }
  out->bits = std::move(bits);
  out->dibInfo = std::move(info);
  return kPdfOk;
}

}  // namespace

void PdfImageUnpackRows(std::span<uint8_t> output, std::span<const uint8_t> samples, uint64_t rowBytes,
                        uint64_t stride, const PdfImage& image) {
  if (image.height <= 0 || rowBytes == 0 || rowBytes > stride) return;
  const auto height = static_cast<uint64_t>(image.height);
  if (output.size() / stride < height) return;
  const uint64_t srcRow = SourceRowBytes(image, rowBytes);
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* dst = output.data() + y * stride;
    const uint64_t start = y * srcRow;
    if (start >= samples.size()) break;  // short data: the rest stays zero
    const uint8_t* src = samples.data() + start;
    const uint64_t have = std::min<uint64_t>(srcRow, samples.size() - start);
    if (Widens4(image)) {
      for (uint64_t i = 0; i < rowBytes && i / 2 < have; ++i)
        dst[i] = static_cast<uint8_t>(i % 2 == 0 ? src[i / 2] & 0xF0 : (src[i / 2] & 0x0F) << 4);
    } else if (image.bitsPerComponent == 2) {
      for (uint64_t i = 0; i < rowBytes && i / 4 < have; ++i)
        dst[i] = static_cast<uint8_t>((src[i / 4] >> (6 - 2 * (i % 4))) & 3);
      continue;  // 2-bit samples are indices or greys: no reordering
    } else if (image.bitsPerComponent == 16) {
      for (uint64_t i = 0; i < rowBytes && 2 * i < have; ++i) dst[i] = src[2 * i];
    } else {
      std::memcpy(dst, src, have);
    }
    if (IsRgbOrder(image) && image.bitsPerComponent != 1)
      for (uint64_t i = 0; i + 2 < rowBytes; i += 3) std::swap(dst[i], dst[i + 2]);
  }
}

int PdfImageDecodeData(const PdfImage* image, uint64_t outputSize, uint64_t stride, uint64_t rowBytes,
                       PdfImageRows* out) {
  if (!out) return kPdfBadArgument;
  out->bits.clear();
  out->dibInfo.clear();
  if (!image || !image->stream) return kPdfBadArgument;
  const PdfStream& stream = *image->stream;
  if (stream.filterCodes == kPdfFilterCodesUnknown) return kPdfFilterUnknown;
  if (image->width <= 0 || image->height <= 0 || image->width > limits::kMaxImageSide ||
      image->height > limits::kMaxImageSide || !ValidBits(image->bitsPerComponent) || stride == 0 ||
      rowBytes == 0 || rowBytes > stride || stride > limits::kMaxImageBytes)
    return kPdfBadArgument;
  const auto height = static_cast<uint64_t>(image->height);
  const uint64_t size = stride * height;  // both bounded: no overflow
  if (size > limits::kMaxImageBytes || outputSize < size) return size > limits::kMaxImageBytes ? kPdfNoMemory
                                                                                                 : kPdfBadArgument;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(stream.filterCodes, &codes)) return kPdfFilterUnknown;
  if (codes.size() > limits::kMaxFilterChain) return kPdfFilterChainTooLong;
  const std::span<const uint8_t> raw = PdfStreamBytes(stream);
  try {
    out->bits.assign(size, 0);
    if (codes.empty()) {
      PdfImageUnpackRows(out->bits, raw, rowBytes, stride, *image);
      return kPdfOk;
    }
    // Every step is bounded by what the rows need (with room for PNG row
    // tags and for a text filter ahead of a binary one), or by the stream.
    const uint64_t need = SourceRowBytes(*image, rowBytes) * height;
    const uint64_t cap = std::max<uint64_t>(raw.size(), 2 * (need + height) + 64);
    std::lock_guard<std::mutex> lock(PdfDecodeLock());
    std::vector<uint8_t> work(raw.begin(), raw.end());
    for (size_t i = 0; i < codes.size(); ++i) {
      std::vector<uint8_t> next;
      switch (codes[i]) {
        case kPdfFilterLzwCode:
          out->bits.clear();
          return kPdfFilterLzw;
        case kPdfFilterAsciiHex:
          PdfFilterAsciiHexDecode(&next, work);
          break;
        case kPdfFilterAscii85:
          PdfFilterAscii85DecodeImage(&next, static_cast<size_t>(cap), work);
          break;
        case kPdfFilterRunLength:
          PdfFilterRunLengthDecode(&next, work, static_cast<size_t>(cap));
          break;
        case kPdfFilterFlate: {
          if (!InflateAtMost(work, static_cast<size_t>(cap), static_cast<size_t>(need + height + 64), &next)) {
            out->bits.clear();
            return kPdfNoMemory;
          }
          if (const PdfFilterParms* p = ParmsAt(stream, i, PdfFilterParms::kFlate))
            PdfFilterPredictor(&next, &p->flate, static_cast<uint32_t>(height));
          break;
        }
        case kPdfFilterCcitt: {
          const int r = DecodeFax(*image, ParmsAt(stream, i, PdfFilterParms::kCcitt), work, rowBytes, stride, &out->bits);
          if (r == kPdfNoMemory) out->bits.clear();
          return r;
        }
        case kPdfFilterDct:
          return DecodeDct(*image, work, out);
        default:
          break;  // a filter without a decoder here leaves nothing
      }
      work = std::move(next);
    }
    // Filters that decode to nothing (data that is no Flate stream at all,
    // say) give no image: zeroed rows would draw as a black box.
    if (work.empty()) {
      out->bits.clear();
      return kPdfFilterDamaged;
    }
    PdfImageUnpackRows(out->bits, work, rowBytes, stride, *image);
    return kPdfOk;
  } catch (const std::bad_alloc&) {
    out->bits.clear();
    out->dibInfo.clear();
    return kPdfNoMemory;
  }
}

int PdfImageDecodeJpeg(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, std::span<const uint8_t> data,
                       int scale) {
  if (!info || !bits || data.empty()) return 0;
  std::lock_guard<std::mutex> lock(PdfDecodeLock());
  const auto length = static_cast<int64_t>(data.size());
  const int32_t r = scale == 3 ? PdfImageDctToDeviceDib(info, bits, data.data(), length)
                               : PdfImageDctToDibScaled(info, bits, data.data(), length, scale);
  return r == 0 ? 1 : 0;
}

namespace {

// Visits the 3-byte pixels of rows that the spans really hold.
template <typename Fn>
void ForEachPixel(std::span<uint8_t> rows, int32_t rowCount, uint64_t stride, uint64_t rowBytes, Fn fn) {
  if (rowCount < 1 || rowBytes < 3) return;
  for (uint64_t y = 0; y < static_cast<uint64_t>(rowCount); ++y) {
    if (y * stride >= rows.size()) return;
    const uint64_t usable = std::min<uint64_t>(rowBytes, rows.size() - y * stride);
    uint8_t* row = rows.data() + y * stride;
    for (uint64_t i = 0; i + 3 <= usable; i += 3) fn(row + i);
  }
}

}  // namespace

void PdfImageCmykToBgr(std::span<const uint8_t> cmyk, std::span<uint8_t> bgr, int32_t rows, uint64_t rowBytes,
                       uint64_t stride) {
  if (cmyk.empty() || bgr.empty() || rows < 1) return;
  const uint64_t pixels = rowBytes / 4;
  for (uint64_t y = 0; y < static_cast<uint64_t>(rows); ++y) {
    if (y * rowBytes >= cmyk.size() || y * stride >= bgr.size()) return;
    const uint64_t n = std::min({pixels, (cmyk.size() - y * rowBytes) / 4, (bgr.size() - y * stride) / 3});
    const uint8_t* in = cmyk.data() + y * rowBytes;
    uint8_t* out = bgr.data() + y * stride;
    for (uint64_t x = 0; x < n; ++x) {
      const unsigned c = in[4 * x], m = in[4 * x + 1], ye = in[4 * x + 2], k = in[4 * x + 3];
      out[3 * x] = static_cast<uint8_t>(255 - std::min(255u, ye + k));
      out[3 * x + 1] = static_cast<uint8_t>(255 - std::min(255u, m + k));
      out[3 * x + 2] = static_cast<uint8_t>(255 - std::min(255u, c + k));
    }
  }
}

void PdfImageCalRgbToRgb(std::span<uint8_t> rows, int32_t rowCount, uint64_t stride, uint64_t rowBytes,
                         const PdfCalRGB& cal) {
  PdfColorSpace cs;
  cs.family = kPdfCsCalRGB;
  cs.calRgb = cal;
  PdfColor color;
  color.colorSpace = &cs;
  ForEachPixel(rows, rowCount, stride, rowBytes, [&](uint8_t* p) {
    float v[3] = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
    PdfColorCalRgbToRgb(color, v);
    // The rows are BGR: blue first.
    p[0] = static_cast<uint8_t>(v[2] * 255.0f);
    p[1] = static_cast<uint8_t>(v[1] * 255.0f);
    p[2] = static_cast<uint8_t>(v[0] * 255.0f);
  });
}

void PdfImageLabToRgb(std::span<uint8_t> rows, int32_t rowCount, uint64_t stride, uint64_t rowBytes,
                      const PdfLab& lab) {
  PdfColorSpace cs;
  cs.family = kPdfCsLab;
  cs.lab = lab;
  // A Lab space without a usable white point is taken relative to (1, 1, 1).
  if (!(lab.whitePoint[1] > 0.0f)) cs.lab.whitePoint = {1.0f, 1.0f, 1.0f};
  PdfColor color;
  color.colorSpace = &cs;
  const float da = (lab.range[1] - lab.range[0]) / 255.0f, db = (lab.range[3] - lab.range[2]) / 255.0f;
  ForEachPixel(rows, rowCount, stride, rowBytes, [&](uint8_t* p) {
    float v[3] = {p[2] * 100.0f / 255.0f, p[1] * da + lab.range[0], p[0] * db + lab.range[2]};
    PdfColorLabToRgb(color, v);
    p[0] = static_cast<uint8_t>(v[2] * 255.0f);
    p[1] = static_cast<uint8_t>(v[1] * 255.0f);
    p[2] = static_cast<uint8_t>(v[0] * 255.0f);
  });
}

}  // namespace folvex
